// What both front ends say beyond the designs' own texts: the size field, the
// game-over dialog's headline and summary, the record warning. Plain C++, for
// the desktop's windows and for the page's module alike.
#pragma once

#include "rules/game.h"
#include "rules/text.h"

#include <string_view>

namespace zumu {

inline constexpr std::string_view CompleteHeadline = "祝！ 完全制覇達成！";
inline constexpr std::string_view NewRecordHeadline = "祝！ 記録更新！";
inline constexpr std::string_view GameOverHeadline = "ゲームオーバー";

// Said when a beaten record could not be stored, in a box with this caption.
inline constexpr std::string_view RecordWarning = "ファイルが開けず、記録の更新に失敗しました。";
inline constexpr std::string_view RecordWarningCaption = "確認";

using FieldText = Utf8Text<16>;

// What the group-size field shows: "0", the group's size (linkCount + 1) or
// "ZUMU!"; empty for Unchanged.
FieldText SizeFieldText(SizeText size, int linkCount);

// How a game ended, as the game-over dialog shows it.
struct GameOverOutcome {
    std::string_view Headline;
    bool NewRecord = false;  // the score beats the record: Label4 shows and the save follows
};
// endState 0: the board was cleared; best is the record as last read.
GameOverOutcome OutcomeOf(double score, int endState, double best);

// What a screen reader reads as the dialog opens, its headline aside:
// "<scoreCaption> <scoreText>、<bestCaption> <bestText>。" and, for a new
// record, Label4's text.
using SummaryText = Utf8Text<512>;
SummaryText GameOverSummary(std::string_view scoreCaption, std::string_view scoreText, std::string_view bestCaption,
                            std::string_view bestText, std::string_view newRecordText);

}  // namespace zumu
