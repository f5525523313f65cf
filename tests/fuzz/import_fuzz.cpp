// Feeds arbitrary bytes to every import parser, as each file name would
// choose it, and checks what they give: each session has a host or a
// repeater the program can store, lines skipped are numbered within the
// file, and the preview's plan gives every row a name the file can hold.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/ServerAddress.h"
#include "import/ImportParsers.h"
#include "import/ImportPlan.h"
#include "import/ImportText.h"
#include "dashboard/SessionEditorFields.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = SplitLines(DecodeImportBytes(bytes)).size();
    for (std::u16string_view name : {u"a.vnc", u"a.remmina", u"a.csv", u"a.txt"}) {
        ImportResult result = ParseImportFile(name, bytes);
        for (const ImportedSession& session : result.sessions) {
            const SessionSettings& s = session.settings;
            Require(s.useRepeater ? !s.repeater.empty() || !session.skipped.empty() : !s.host.empty());
            if (!s.useRepeater) Require(ReadServerAddress(s.host).has_value());
            // Nothing a viewer would read as one of its options.
            for (const std::u16string* value : {&s.host, &s.repeater, &s.idNumber, &s.user}) {
                Require(!ReadAsViewerOption(TrimBlanks(*value)));
            }
            Require(s.encoder.size() > 0 && s.cursorType >= 1 && s.cursorType <= 3);
        }
        for (const SkippedEntry& entry : result.skipped) {
            // A quoted CSV field may run past the last line break; its row still starts within the file.
            Require(entry.line >= 0 && static_cast<std::size_t>(entry.line) <= lines + 1);
            Require(!entry.reason.empty());
        }
        std::vector<PlannedRow> rows =
            PlanImport(std::move(result.sessions), [](std::u16string_view) { return std::nullopt; });
        for (const PlannedRow& row : rows) {
            Require(!SessionNameProblem(row.targetName).has_value());
        }
    }
    return 0;
}
