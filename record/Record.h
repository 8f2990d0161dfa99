// The best-score record: where it lives, reading it, and saving it so that
// no failure can lose the score already kept.
#pragma once

#include <QString>

#include <functional>

inline constexpr char RecordFileName[] = "ZumuGameSeiseki.txt";

// The per-player data home: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share; empty when neither can be known.
QString DataHome();

// Where the record lives for a game whose executable sits in programDir.
// Beside the executable wherever the game can save there (the folder takes
// new files, or a record already there may be rewritten), so records in a
// build tree, a per-user install or a copied folder keep working. A folder
// under /usr belongs to the package system, and any other the player cannot
// write to is treated the same: the record is then per player,
// <dataHome>/zumu/ZumuGameSeiseki.txt. Without a data home it stays beside
// the executable.
QString RecordFilePath(const QString& programDir, const QString& dataHome);

// Reads the first blank-separated token (at most 51 characters) into best.
// Returns false, with best 0, when there is no readable file; a file without
// a token reads as 0. A token that is no number raises EConvertError and
// leaves best alone.
bool ReadRecord(const QString& path, double& best);

// Stores score in "%f" form (six decimals, "." point, no line end). A new
// file beside the record is written, synced and renamed over it; where the
// folder takes no new file but the record itself is writable, the record is
// rewritten in place (and restored if that fails). The record's folder is
// created if missing. Returns true only when the new record is on disk; on
// false the old record is byte for byte as it was and no stray file is left.
bool WriteRecord(const QString& path, double score);

// The steps of a save, for tests that make one of them fail.
enum class RecordStep { CreateTemp, Write, Sync, Close, Rename, SyncFolder };

// Installs a hook asked before each step; a non-zero answer is taken as the
// errno that step failed with. An empty hook removes it.
void SetRecordFaultHook(std::function<int(RecordStep)> hook);
