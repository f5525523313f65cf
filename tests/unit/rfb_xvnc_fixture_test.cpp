// Streams recorded from TigerVNC's Xvnc by tools/record_rfb_fixtures.py: the
// decoded picture must equal the server's screen as xwd read it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RfbTestSupport.h"
#include "TestData.h"
#include "rfb/Des.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(std::string(ZELTO_FIXTURES) + "/rfb/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM (P6, maximum 255) as 0x00RRGGBB pixels.
rfb_test::Picture ReadPpm(const std::string& name) {
    const std::vector<std::uint8_t> file = ReadFile(name);
    std::size_t at = 0;
    auto token = [&]() {
        std::string text;
        while (at < file.size()) {
            const char c = static_cast<char>(file[at]);
            if (c == '#') {
                while (at < file.size() && file[at] != '\n') ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
                if (!text.empty()) break;
            } else {
                text += c;
                ++at;
            }
        }
        return text;
    };
    if (token() != "P6") throw std::runtime_error("not a P6 file");
    const int width = std::stoi(token());
    const int height = std::stoi(token());
    if (token() != "255") throw std::runtime_error("not 8-bit");
    rfb_test::Picture picture(width, height);
    if (file.size() - at < std::size_t(width) * height * 3) throw std::runtime_error("short PPM");
    for (int i = 0; i < width * height; ++i, at += 3) {
        picture.pixels[std::size_t(i)] = (std::uint32_t{file[at]} << 16) | (std::uint32_t{file[at + 1]} << 8) | file[at + 2];
    }
    return picture;
}

}  // namespace

TEST(RfbXvncRecordings, EveryEncodingReproducesTheServersScreen) {
    const rfb_test::Picture screen = ReadPpm("xvnc_screen.ppm");
    ASSERT_EQ(screen.width, 96);
    for (const char* encoding : {"raw", "hextile", "tight", "zrle"}) {
        const std::vector<std::uint8_t> stream = ReadFile(std::string("xvnc_") + encoding + ".rfb");
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(encoding) + ", pieces of " + std::to_string(piece));
            rfb_test::RecordingListener listener;
            rfb::ClientSession session({}, listener);
            rfb_test::FeedInPieces(session, stream, piece);
            ASSERT_TRUE(session.IsConnected());
            EXPECT_EQ(listener.updates, 2);  // the screen layout, then the picture
            EXPECT_EQ(listener.screens.size(), 1u);
            EXPECT_EQ(listener.screens.at(0).area, (rfb::Rect{0, 0, 96, 64}));
            const auto pixels = rfb_test::FramebufferPixels(listener);
            int different = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) different += pixels[i] != screen.pixels[i];
            EXPECT_EQ(different, 0);
            // Some stable pixels, read from the picture the recorder drew.
            EXPECT_EQ(listener.At(20, 20), 0xE01010u);  // the red rectangle
            EXPECT_EQ(listener.At(70, 40), 0xFFFFFFu);  // the white circle's centre
        }
    }
}

TEST(RfbXvncRecordings, VncpasswdObfuscationIsOurDesUnderTheFixedKey) {
    // vncpasswd stores DES(password) under a fixed key, with the same bit
    // order of the key bytes as VNC authentication: so our response to a
    // "challenge" made of the password, keyed by the fixed key, is that file.
    const std::string fixedKey = {23, 82, 107, 6, 35, 78, 88, 7};
    int rows = 0;
    for (const auto& row : FixtureLines("rfb/vncpasswd_obfuscated.txt")) {
        std::array<std::uint8_t, 16> challenge{};
        for (std::size_t i = 0; i < 8 && i < row[0].size(); ++i) challenge[i] = static_cast<std::uint8_t>(row[0][i]);
        const auto response = rfb::VncAuthResponse(challenge, fixedKey);
        EXPECT_EQ(std::vector<std::uint8_t>(response.begin(), response.begin() + 8), HexBytes(row[1])) << row[0];
        ++rows;
    }
    EXPECT_EQ(rows, 4);
}
