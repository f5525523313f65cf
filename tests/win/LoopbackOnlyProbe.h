#pragma once

// Every main window runs the poll thread. In the tests its alive checks may
// reach this machine's loopback addresses and nothing else: a card whose
// host is anything but 127.x counts as offline without a packet sent.

#include <string>

#include "dashboard/Cardlist.h"
#include "reach/UdpPoll.h"

class LoopbackOnlyProbe {
public:
    LoopbackOnlyProbe() {
        CardList::SetDefaultProbeForTesting([](const std::u16string& hostText) {
            return hostText.rfind(u"127.", 0) == 0 && DMUdpPoll().IsAlive(hostText);
        });
    }
    ~LoopbackOnlyProbe() { CardList::SetDefaultProbeForTesting(nullptr); }
    LoopbackOnlyProbe(const LoopbackOnlyProbe&) = delete;
    LoopbackOnlyProbe& operator=(const LoopbackOnlyProbe&) = delete;
};
