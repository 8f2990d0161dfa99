// The game core as the page calls it: one game, each input a function that
// returns what it changed, packed into an int (zumu_contract.h, made by
// web/build.py from the Change), and readers of what to show. The page turns
// events into these calls and draws; the flow, the rules and the texts are
// the ones the desktop game shows. Every function of the extern "C" block is
// exported.
#include "record/RecordText.h"
#include "rules/announce.h"
#include "rules/game.h"
#include "rules/texts.h"
#include "zumu_contract.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

zumu::GameState Game;
int Laid[zumu::Columns][zumu::Rows];
zumu::GameSnapshot Kept;
int ResumedSize = 0;
zumu::Change Last;  // the last input's, for what a screen reader is told of it

// What the page writes for a call to read: texts ended by zero bytes. A
// record's first bytes fit, as far as a reader looks at them.
char Input[zumu::RecordMaxLeadingBlanks + zumu::RecordMaxTokenLength + 1];
// The last text asked for, UTF-8, ended by a zero byte: the page reads it at once.
zumu::Utf8Text<1024> Output;
double RecordBest = 0.0;

const char* Say(std::string_view text)
{
    Output = {};
    Output += text;
    return Output.Utf8;
}

// The index-th zero-ended text of Input.
std::string_view InputText(int index)
{
    const char* at = Input;
    const char* end = Input + sizeof Input;
    for (; index > 0 && at < end; --index) at += std::strlen(at) + 1;
    return at < end ? std::string_view(at) : std::string_view();
}

// Each input's Change, packed for the page, and kept for what a screen
// reader is told of it.
int Handed(const zumu::Change& change)
{
    Last = change;
    return zumu::Packed(change);
}

}  // namespace

extern "C" {

// Once, when the page starts.
void zumu_seed(unsigned seed) { std::srand(seed); }

int zumu_start() { return Handed(zumu::Start(Game, [] { return std::rand(); })); }
// For the tests: a game on the board written at zumu_laid's address.
int* zumu_laid() { return &Laid[0][0]; }
int zumu_start_laid() { return Handed(zumu::StartWith(Game, Laid)); }
int zumu_quit() { return Handed(zumu::Quit(Game)); }

int zumu_point(int c, int r) { return Handed(zumu::PointAt(Game, c, r)); }
int zumu_release() { return Handed(zumu::Release(Game)); }
int zumu_tap(int c, int r) { return Handed(zumu::TapAt(Game, c, r)); }
int zumu_focus(int shown) { return Handed(zumu::ShowCursor(Game, shown != 0)); }
// move: a CursorMove.
int zumu_key(int move)
{
    if (move < 0 || move > static_cast<int>(zumu::CursorMove::BottomRow)) return 0;
    return Handed(zumu::MoveCursor(Game, static_cast<zumu::CursorMove>(move)));
}
int zumu_select() { return Handed(zumu::SelectAtCursor(Game)); }

// A running game kept over a reload: its text, zero-ended (empty when no game
// runs); size is what the size field shows (-1 "ZUMU!").
const char* zumu_snapshot(int size)
{
    Kept = zumu::Snapshot(Game, size);
    return Kept.Utf8;
}
// The page writes a kept text at zumu_resume_text's address (room for
// zumu_resume_room bytes) and plays on with it; 0 when it holds no game.
char* zumu_resume_text() { return Kept.Utf8; }
int zumu_resume_room() { return sizeof Kept.Utf8; }
int zumu_resume(int length)
{
    if (length < 0 || length > static_cast<int>(sizeof Kept.Utf8)) return 0;
    // The same game played on, not a new one: nothing to announce.
    Last = {};
    return zumu::Packed(zumu::Resume(Game, std::string_view(Kept.Utf8, static_cast<size_t>(length)), ResumedSize));
}
int zumu_resumed_size() { return ResumedSize; }

// What the page reads back. Board and Marked are [column][row] grids of int.
const int* zumu_board() { return &Game.Board[0][0]; }
const int* zumu_marked() { return &Game.Marked[0][0]; }
int zumu_link_count() { return Game.LinkCount; }
int zumu_kind_count(int k) { return k >= 1 && k <= zumu::Kinds ? Game.KindCount[k] : 0; }
double zumu_score() { return Game.Score; }
int zumu_end_state() { return Game.EndState; }
int zumu_playing() { return Game.Playing; }
int zumu_cursor() { return Game.Cursor.Shown ? Game.Cursor.C * zumu::Rows + Game.Cursor.R : -1; }

// The texts. Each returns Output's address.
// The cursor's cell as a screen reader says it.
const char* zumu_cursor_name() { return Say(zumu::CellName(Game, Game.Cursor.C, Game.Cursor.R).Utf8); }
// The size field's text for a change's SizeText.
const char* zumu_size_text(int size)
{
    if (size < 0 || size > static_cast<int>(zumu::SizeText::Zumu)) return Say({});
    return Say(zumu::SizeFieldText(static_cast<zumu::SizeText>(size), Game.LinkCount).View());
}
const char* zumu_score_text(double value, int cut) { return Say(zumu::ScoreText(value, cut != 0).View()); }
// The game-over dialog's headline for a record of best; zumu_new_record says
// whether Label4 shows and the score is saved.
const char* zumu_headline(double best) { return Say(zumu::OutcomeOf(Game.Score, Game.EndState, best).Headline); }
int zumu_new_record(double best) { return zumu::OutcomeOf(Game.Score, Game.EndState, best).NewRecord ? 1 : 0; }
// The dialog's summary of the five texts at zumu_input: the score's caption
// and text, the best's caption and text, Label4's text or an empty one.
const char* zumu_summary()
{
    Input[sizeof Input - 1] = '\0';
    return Say(zumu::GameOverSummary(InputText(0), InputText(1), InputText(2), InputText(3), InputText(4)).View());
}
const char* zumu_record_warning() { return Say(zumu::RecordWarning); }
const char* zumu_record_warning_caption() { return Say(zumu::RecordWarningCaption); }

// The record: the page writes the first bytes of the stored text (UTF-8) at
// zumu_input and reads them with zumu_read_record, which says whether they
// hold a number (then zumu_record_best is it) and else leaves the
// error's text in Output.
char* zumu_input() { return Input; }
int zumu_input_size() { return static_cast<int>(sizeof Input); }
int zumu_read_record(int length)
{
    if (length < 0 || length >= static_cast<int>(sizeof Input)) return 0;
    const std::string_view head(Input, static_cast<size_t>(length));
    double best = 0.0;
    if (zumu::ReadRecordText(head, best)) {
        RecordBest = best;
        return 1;
    }
    Say(zumu::NotANumberMessage(zumu::RecordToken(head)).View());
    return 0;
}
double zumu_record_best() { return RecordBest; }
const char* zumu_output() { return Output.Utf8; }
// The record as stored for score: its "%f" form.
const char* zumu_record_text(double score) { return Say(zumu::RecordText(score).View()); }
// What the last input did, as a screen reader is told (empty: nothing to tell).
const char* zumu_announcement() { return Say(zumu::Announcement(Game, Last).Utf8); }

}  // extern "C"
