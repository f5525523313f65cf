// Saves the atomicity test's session over and over, alternating its two
// variants, until it is killed. Arguments: the config folder, and the name of
// an event to set once the first save is done.

#include <windows.h>

#include "WinTestSupport.h"
#include "common/UniqueHandle.h"
#include "storage/ConfigLocation.h"
#include "storage/Settingsmanager.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SetConfigFolderForTesting(argv[1]);
    UniqueHandle firstSaveDone(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]));
    for (unsigned i = 0;; ++i) {
        SettingsManager store;
        store.Settings() = AtomicityTarget(i % 2 == 0 ? u'B' : u'A');
        store.SaveSession(u"Target", u"");
        if (i == 0 && firstSaveDone) ::SetEvent(firstSaveDone.Get());
    }
}
