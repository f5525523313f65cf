// Saves the atomicity test's session over and over, alternating its two
// variants, until it is killed. Argument: the config folder.

#include <windows.h>

#include "WinTestSupport.h"
#include "storage/ConfigLocation.h"
#include "storage/Settingsmanager.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    SetConfigFolderForTesting(argv[1]);
    for (unsigned i = 0;; ++i) {
        SettingsManager store;
        store.Settings() = AtomicityTarget(i % 2 == 0 ? u'B' : u'A');
        store.SaveSession(u"Target", u"");
    }
}
