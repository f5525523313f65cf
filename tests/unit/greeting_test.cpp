#include <gtest/gtest.h>

#include <string>

#include "reach/Greeting.h"

TEST(Greeting, OnlyTheTwelveBytesOfAnRfbVersionCount) {
    const struct {
        std::string bytes;
        bool greeting;
    } cases[] = {
        {"RFB 003.008\n", true},
        {"RFB 003.003\n", true},
        {"RFB 004.001\n", true},  // a newer version still greets as a VNC server
        {"RFB 003.889\n", true},  // what some servers of Apple's send
        {"RFB 003.008", false},   // cut short
        {"RFB 003.008\r", false},
        {"RFB 003.008\n\n", false},
        {"rfb 003.008\n", false},
        {"RFB 03.0081\n", false},
        {"RFB 00a.008\n", false},
        {"RFB 003,008\n", false},
        {"HTTP/1.1 400", false},  // a web server on the port
        {"SSH-2.0-Open", false},
        {std::string("RFB 003.008\0", 12), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRfbGreeting(c.bytes), c.greeting) << c.bytes;
}
