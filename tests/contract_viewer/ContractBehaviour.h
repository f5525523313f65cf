#pragma once

// What the contract viewer (the test stand-in for "vncviewer.exe") is told to
// do, and what it writes down. Shared by the stand-in and the tests that
// start it; no Windows header, so both sides read the same definitions.
//
// The stand-in reads two environment variables at start-up (the manager
// reads neither; a child inherits them when it is created):
//
//   ZELTO_CONTRACT_LOG        path of the log file; no log without it.
//   ZELTO_CONTRACT_BEHAVIOUR  items "key=value" separated by ';' (blanks
//                             around items are ignored). All times in ms.
//
//   delay=<ms>              wait that long before creating the window (0)
//   delay_server=<word>@<ms>  a viewer whose server word is <word> waits
//                           <ms> instead (one slow viewer among many)
//   aspect=<int>            width / height x 100 reported for dwData 0 (177)
//   screens=<int>           screen count reported for dwData 1 (1)
//   color=<rrggbb>          hex colour the window is painted with (2080c0)
//   aspect_later=<int>@<t>  at <t>, take <int> as the aspect ratio and
//                           report it to the host window that asked last
//                           (dwData 0 or 1), if any
//   resize=<w>x<h>@<t>      at <t>, resize its window to w x h
//   hang=<ms>@<t>           at <t>, stop handling messages for <ms>
//   hang_on_close=<ms>      sleep that long inside WM_CLOSE before ending
//   exit=<t>                at <t>, end by itself
//   frames=<n>              paint a changing picture (a light band that
//                           moves on) n times a second, and under Wine share
//                           each paint as our viewer does
//                           (common/WineFrameFormat.h), so that its host
//                           shows it; 0: paint only when asked (0)
//
// A time <t> is "<ms>", counted from the window's creation, or
// "asked+<ms>", counted from the first request of a host (WM_COPYDATA with
// dwData 0 or 1), that is from the moment it has been embedded; such a
// timer never starts in a viewer that nobody asks.
//
// An item it cannot read is logged as "behaviour_rejected <item>" and
// otherwise ignored.
//
// The log: UTF-8, appended one event per line with a single write (several
// viewers may share one file), each line "<pid> <event>[ <arguments>]".
// Text arguments run to the end of the line with '\' written as "\\", line
// feed as "\n" and carriage return as "\r". Numbers are decimal, window
// handles hexadecimal without prefix. Events, in the order they happen:
//
//   start                       the process has read its settings
//   behaviour <text>            the raw ZELTO_CONTRACT_BEHAVIOUR value
//   cmdline <text>              GetCommandLineW as it arrived
//   argc <n>                    CommandLineToArgvW's count
//   argv <index> <text>         each of CommandLineToArgvW's words
//   option <name>[ <value>]     the words read as options: "server <word>"
//                               for the first bare word, "extra <word>" for
//                               further ones, "unknown <word>" for an unknown
//                               option, the option name without its '-'
//                               (lower case) otherwise; a value-taking option
//                               takes the next word whatever it is
//   class <name>                the window class registered
//   window <hwnd>               the window exists (after the delay); the
//                               "size" and "setfocus" of its creation may
//                               come just before this line
//   parent <hwnd>               the parent now (0 for none); at creation and
//                               at every change
//   style <hex>                 GWL_STYLE now; at creation and every change
//   size <w> <h>                client size, at every WM_SIZE
//   copydata <dwData> <value> <wParam>  a request with a 4-byte payload
//   copydata_bad <dwData> <cbData>      a request too short or without data
//                               ("copydata_bad - 0" without a structure)
//   host_missing <dwData>       neither payload nor wParam names a window
//   aspect_sent <hwnd> <value>  an aspect ratio reported to a host window
//   screens_sent <hwnd> <value> a screen count reported to a host window
//   screen <value>              a screen choice (dwData 2)
//   syscommand <code>           every WM_SYSCOMMAND's wParam
//   setfocus / killfocus        WM_SETFOCUS / WM_KILLFOCUS
//   key <vk> / char <code>      WM_KEYDOWN or WM_SYSKEYDOWN / WM_CHAR
//   mouse left|right|wheel      a button pressed, the wheel turned
//   aspect_changed <value>      the aspect_later time has come
//   resize <w> <h>              the resize time has come (window size)
//   hang <ms> / hang_end        a hang begins / ends
//   close                       WM_CLOSE arrived (before hang_on_close)
//   exit                        the message loop ended; the process ends

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr wchar_t kContractLogVariable[] = L"ZELTO_CONTRACT_LOG";
inline constexpr wchar_t kContractBehaviourVariable[] = L"ZELTO_CONTRACT_BEHAVIOUR";
// The class the window gets when the command line names none.
inline constexpr wchar_t kContractDefaultClass[] = L"ZeltoContractViewer";

struct ContractBehaviour {
    // A moment in the viewer's life: `ms` after its window was created, or
    // after the first host request.
    struct Moment {
        int ms = 0;
        bool afterFirstRequest = false;
    };
    struct Later {
        int value = 0;
        Moment at;
    };
    struct Resize {
        int width = 0;
        int height = 0;
        Moment at;
    };

    int delayMs = 0;
    struct ServerDelay {
        std::string server;
        int ms = 0;
    };
    std::optional<ServerDelay> serverDelay;
    int aspect = 177;
    int screens = 1;
    std::uint32_t color = 0x2080C0;  // 0xRRGGBB
    std::optional<Later> aspectLater;
    std::optional<Resize> resize;
    std::optional<Later> hang;  // value: how long
    int hangOnCloseMs = 0;
    std::optional<Moment> exitAt;
    int framesPerSecond = 0;
};

namespace contract_detail {

inline bool ReadInt(std::string_view text, int& out, int base = 10) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "<ms>" or "asked+<ms>"
inline bool ReadMoment(std::string_view text, ContractBehaviour::Moment& out) {
    constexpr std::string_view asked = "asked+";
    out.afterFirstRequest = text.substr(0, asked.size()) == asked;
    if (out.afterFirstRequest) text.remove_prefix(asked.size());
    return ReadInt(text, out.ms) && out.ms >= 0;
}

// "<int>@<moment>"
inline bool ReadLater(std::string_view text, ContractBehaviour::Later& out) {
    const auto at = text.find('@');
    return at != std::string_view::npos && ReadInt(text.substr(0, at), out.value) &&
           ReadMoment(text.substr(at + 1), out.at);
}

inline std::string FormatMoment(const ContractBehaviour::Moment& moment) {
    return (moment.afterFirstRequest ? "asked+" : "") + std::to_string(moment.ms);
}

inline std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline std::string Hex6(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(6, '0');
    for (int i = 5; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return text;
}

}  // namespace contract_detail

// Reads ZELTO_CONTRACT_BEHAVIOUR; items it cannot read go to `rejected`.
inline ContractBehaviour ParseContractBehaviour(std::string_view text, std::vector<std::string>* rejected = nullptr) {
    using namespace contract_detail;
    ContractBehaviour behaviour;
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view item = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (item.empty()) continue;

        const auto equals = item.find('=');
        const std::string_view key = equals == std::string_view::npos ? item : Trim(item.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : Trim(item.substr(equals + 1));
        bool read = false;
        int number = 0;
        if (key == "delay") {
            read = ReadInt(value, behaviour.delayMs);
        } else if (key == "delay_server") {
            const auto at = value.rfind('@');
            ContractBehaviour::ServerDelay delay;
            read = at != std::string_view::npos && at > 0 && ReadInt(value.substr(at + 1), delay.ms) && delay.ms >= 0;
            if (read) {
                delay.server = std::string(value.substr(0, at));
                behaviour.serverDelay = delay;
            }
        } else if (key == "aspect") {
            read = ReadInt(value, behaviour.aspect);
        } else if (key == "screens") {
            read = ReadInt(value, behaviour.screens);
        } else if (key == "color") {
            read = value.size() == 6 && value.front() != '-' && ReadInt(value, number, 16);
            if (read) behaviour.color = static_cast<std::uint32_t>(number);
        } else if (key == "aspect_later") {
            ContractBehaviour::Later later;
            read = ReadLater(value, later);
            if (read) behaviour.aspectLater = later;
        } else if (key == "resize") {
            const auto x = value.find('x');
            const auto at = value.find('@');
            ContractBehaviour::Resize resize;
            read = x != std::string_view::npos && at != std::string_view::npos && x < at &&
                   ReadInt(value.substr(0, x), resize.width) && ReadInt(value.substr(x + 1, at - x - 1), resize.height) &&
                   ReadMoment(value.substr(at + 1), resize.at);
            if (read) behaviour.resize = resize;
        } else if (key == "hang") {
            ContractBehaviour::Later hang;
            read = ReadLater(value, hang);
            if (read) behaviour.hang = hang;
        } else if (key == "hang_on_close") {
            read = ReadInt(value, behaviour.hangOnCloseMs);
        } else if (key == "frames") {
            read = ReadInt(value, behaviour.framesPerSecond) && behaviour.framesPerSecond >= 0 &&
                   behaviour.framesPerSecond <= 100;
        } else if (key == "exit") {
            ContractBehaviour::Moment at;
            read = ReadMoment(value, at);
            if (read) behaviour.exitAt = at;
        }
        if (!read && rejected) rejected->emplace_back(item);
    }
    return behaviour;
}

// The ZELTO_CONTRACT_BEHAVIOUR text that ParseContractBehaviour reads back
// as `behaviour`.
inline std::string FormatContractBehaviour(const ContractBehaviour& behaviour) {
    using contract_detail::FormatMoment;
    using std::to_string;
    std::string text = "delay=" + to_string(behaviour.delayMs) + ";aspect=" + to_string(behaviour.aspect) +
                       ";screens=" + to_string(behaviour.screens) + ";color=" + contract_detail::Hex6(behaviour.color);
    if (const auto& delay = behaviour.serverDelay) text += ";delay_server=" + delay->server + "@" + to_string(delay->ms);
    if (const auto& later = behaviour.aspectLater) {
        text += ";aspect_later=" + to_string(later->value) + "@" + FormatMoment(later->at);
    }
    if (const auto& resize = behaviour.resize) {
        text += ";resize=" + to_string(resize->width) + "x" + to_string(resize->height) + "@" + FormatMoment(resize->at);
    }
    if (const auto& hang = behaviour.hang) text += ";hang=" + to_string(hang->value) + "@" + FormatMoment(hang->at);
    if (behaviour.hangOnCloseMs > 0) text += ";hang_on_close=" + to_string(behaviour.hangOnCloseMs);
    if (behaviour.exitAt) text += ";exit=" + FormatMoment(*behaviour.exitAt);
    if (behaviour.framesPerSecond > 0) text += ";frames=" + to_string(behaviour.framesPerSecond);
    return text;
}
