// A second copy of the program's store, for the tests that need another
// process writing the configuration file.
//   store_writer <folder> <event>
//       saves the atomicity test's session over and over, alternating its two
//       variants, until it is killed; sets the event after the first save.
//   store_writer <folder> <event> <prefix> <count>
//       waits for the event, then saves <count> sessions named <prefix><i>
//       one by one, each in a store of its own as the program does.
//   store_writer <folder> <my turn> <other's turn> <A|B> <saves>
//       one copy of the alternating edits (TurnTakingEditor): at each of its
//       turns saves its edit and reads the session, then hands the turn over;
//       ends with 4 (and says why) when a change of its own was lost.

#include <windows.h>

#include <cstdio>
#include <string>

#include "TurnTakingEditor.h"
#include "WinTestSupport.h"
#include "common/UniqueHandle.h"
#include "common/WinString.h"
#include "storage/ConfigLocation.h"
#include "storage/Settingsmanager.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SetConfigFolderForTesting(argv[1]);
    if (argc == 6) {
        UniqueHandle myTurn(::OpenEventW(SYNCHRONIZE, FALSE, argv[2]));
        UniqueHandle othersTurn(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
        if (!myTurn || !othersTurn) return 3;
        TurnTakingEditor editor(argv[4][0]);
        const int saves = std::stoi(argv[5]);
        for (int turn = 0; turn <= saves; ++turn) {  // the first turn only reads
            if (::WaitForSingleObject(myTurn.Get(), 30000) != WAIT_OBJECT_0) return 3;
            const std::u16string problem = editor.Turn();
            if (!problem.empty()) {
                std::fwprintf(stderr, L"%ls\n", ToWide(problem).c_str());
                return 4;
            }
            ::SetEvent(othersTurn.Get());
        }
        return 0;
    }
    if (argc >= 5) {
        UniqueHandle start(::OpenEventW(SYNCHRONIZE, FALSE, argv[2]));
        if (!start || ::WaitForSingleObject(start.Get(), 30000) != WAIT_OBJECT_0) return 3;
        const std::u16string prefix = ToU16(argv[3]);
        const int count = std::stoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            SettingsManager store;
            store.Settings() = SampleSession(prefix);
            store.SaveSession(prefix + ToU16(std::to_wstring(i)), u"");
        }
        return 0;
    }
    UniqueHandle firstSaveDone(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]));
    for (unsigned i = 0;; ++i) {
        SettingsManager store;
        store.Settings() = AtomicityTarget(i % 2 == 0 ? u'B' : u'A');
        store.SaveSession(u"Target", u"");
        if (i == 0 && firstSaveDone) ::SetEvent(firstSaveDone.Get());
    }
}
