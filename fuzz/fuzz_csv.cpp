// libFuzzer target of dbms-file's CSV reader and importer: arbitrary bytes
// as a CSV or TSV file. The first byte chooses the dialect, whether blanks
// are replaced, whether the first attribute is the key, and the layout
// options (';' as the separator, runs that collapse, comment lines and a
// line skipped, short records padded, white space mapped both ways); the
// rest is the file. A file the importer accepts must come back whole: its lines, replayed
// as OPEN replays them, make a relation whose CSV export, imported again,
// gives the very same lines. Any other outcome, a crash or a sanitizer
// report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/CsvFormat.h"
#include "app/file/DiscardedOutput.h"
#include "app/file/Importer.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/io/Output.h"
#include "store/io/OutputBlock.h"

namespace {

std::vector<std::string> linesOf(std::string_view text, const dbms::ImportOptions& options, bool& accepted) {
    dbms::Importer importer(text, "T", options);
    accepted = importer.check();
    std::vector<std::string> lines;
    if (accepted) {
        importer.writeLines([&](std::string_view block) {
            for (std::size_t end = block.find('\n'); end != std::string_view::npos; end = block.find('\n')) {
                lines.emplace_back(block.substr(0, end));
                block.remove_prefix(end + 1);
            }
            lines.emplace_back(block);
        });
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto choice = data[0];
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    dbms::ImportOptions options;
    options.dialect = (choice & 1U) != 0 ? dbms::CsvReader::Dialect::Tsv : dbms::CsvReader::Dialect::Csv;
    if ((choice & 2U) != 0) options.blankAs = "_";
    if ((choice & 8U) != 0) options.separator = ';';
    options.collapse = (choice & 16U) != 0;
    if ((choice & 32U) != 0) {
        options.comment = "#";
        options.skip = 1;
    }
    options.pad = (choice & 64U) != 0;
    const bool mapped = (choice & 128U) != 0;
    if (mapped) options.map.read("blank=~,tab=^t,newline=^,cr=^r");

    bool accepted = false;
    std::vector<std::string> lines = linesOf(text, options, accepted);
    if (!accepted) return 0;
    if ((choice & 4U) != 0) {
        // With the first attribute as the key, the same file is refused only for a repeated key.
        dbms::ImportOptions keyed = options;
        dbms::Importer probe(text, "T", options);
        probe.check();
        keyed.key = {probe.columns().front().name};
        bool keyedAccepted = false;
        linesOf(text, keyed, keyedAccepted);
        if (!keyedAccepted) {
            dbms::Importer refused(text, "T", keyed);
            refused.check();
            if (refused.refusal().message.find("the key repeats") == std::string::npos) std::abort();
        }
    }

    dbms::DBEngine engine;
    engine.setSavesWriteFiles(false);
    dbms::DiscardedOutput discarded;
    dbms::OutputRedirect redirect(discarded.stream());
    dbms::RunEndCatcher catcher;
    try {
        for (const std::string& line : lines) dbms::parse(line, engine);
    } catch (const dbms::RunEnd&) {
        std::abort();  // a line of an accepted file ended the run
    }
    const dbms::Relation* relation = engine.findTable("T");
    if (relation == nullptr || static_cast<std::size_t>(relation->getRowCount()) + 1 != lines.size()) std::abort();

    // A mapped value reads back to a text that maps to it again.
    if (mapped && accepted) {
        for (const dbms::Attribute& attribute : relation->viewAttributes()) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(attribute.getSize()); ++i) {
                const std::string_view value = attribute.viewValue(i);
                if (options.map.encode(options.map.decode(value)) != value) std::abort();
            }
        }
    }

    std::string exported;
    {
        dbms::OutputBlock sink(exported);
        dbms::CsvFormat::write(*relation, sink);
    }
    dbms::ImportOptions again;
    bool acceptedAgain = false;
    if (linesOf(exported, again, acceptedAgain) != lines || !acceptedAgain) std::abort();
    return 0;
}
