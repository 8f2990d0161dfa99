// The texts both front ends show of a game's end and of a preview.
#include "rules/texts.h"

namespace zumu {

// Pure functions that turn a preview's result or a finished game's numbers into fixed-size UTF-8
// texts, keeping no state between calls.
FieldText SizeFieldText(SizeText size, int linkCount)
{
    FieldText text;
    switch (size) {
    case SizeText::Unchanged: break;
    case SizeText::Zero: text += "0"; break;
    case SizeText::Zumu: text += "ZUMU!"; break;
    // A linkCount of 6 shows "7".
    case SizeText::Count: text.AddNumber(static_cast<unsigned>(linkCount + 1)); break;
    }
    return text;
}

GameOverOutcome OutcomeOf(double score, int endState, double best)
{
    GameOverOutcome outcome;
    // Strictly greater: equalling the best is no new record.
    outcome.NewRecord = score > best;
    // A cleared board takes the headline even when the score is also a record; NewRecord still
    // reports that.
    outcome.Headline = endState == 0 ? CompleteHeadline : outcome.NewRecord ? NewRecordHeadline : GameOverHeadline;
    return outcome;
}

SummaryText GameOverSummary(std::string_view scoreCaption, std::string_view scoreText, std::string_view bestCaption,
                            std::string_view bestText, std::string_view newRecordText)
{
    SummaryText summary;
    summary += scoreCaption;
    summary += ' ';
    summary += scoreText;
    summary += "、";
    summary += bestCaption;
    summary += ' ';
    summary += bestText;
    summary += "。";
    // Appended unconditionally, so without a record the caller must pass an empty text.
    summary += newRecordText;
    return summary;
}

}  // namespace zumu
