#include "parser/detail/LineGuard.h"

#include "parser/Parser.h"
#include "parser/Session.h"
#include "parser/detail/ReplayGuard.h"
#include "store/io/Messages.h"

namespace dbms {

void stopIfEndingLine(std::string_view line, std::size_t number, const DBEngine& engine) {
    std::string why =
        lineExits(line) ? std::string(kText<Message::ExitEndsSession>) : whyLineEndsRun(line, engine, currentSession());
    if (why.empty()) return;
    std::string before = number <= 1 ? std::string(kText<Message::NothingOfFileReplayed>) : linesBefore(number - 1);
    throw StoppedBeforeLine(currentSession().replayGuard().place(), std::move(why), std::move(before));
}

std::string linesBefore(std::size_t count) {
    if (count == 0) return std::string(kText<Message::NothingBeforeReplayed>);
    if (count == 1) return std::string(kText<Message::LineBeforeKept>);
    return fillText(Message::LinesBeforeKept, {std::to_string(count)});
}

}  // namespace dbms
