// The best-score record: where it lives, reading it, and saving it so that
// no failure can lose the score already kept (the cases: docs/record.md).
#pragma once

#include "record/RecordText.h"

#include <QString>

#include <functional>

using zumu::RecordFileName;

// A reader skips at most this many blanks before the score; a file with
// more holds no score. A record the game writes is under 60 bytes.
inline constexpr int MaxLeadingBlanks = zumu::RecordMaxLeadingBlanks;

// The per-player data home: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share, the home being $HOME or, where that is not an absolute
// path, the password database's; empty when no home can be known.
QString DataHome();

// True for a folder the package system owns: /usr and below, except
// /usr/local and below, which is the administrator's like any other folder.
bool PackageOwned(const QString& folder);

// Where the record lives for a game whose executable sits in programDir.
// Beside the executable when a record is already there that the player may
// read or write (even a shared, read-only one), or when the folder takes new
// files: records in a build tree, a per-user install or a copied folder keep
// working. Otherwise, and always for a folder the package system owns, it is
// per player: <dataHome>/zumu/ZumuGameSeiseki.txt. Without a data home the
// record stays beside the executable, except in a package-owned folder: then
// there is no place (empty), nothing is read and every save fails. A data
// home inside a package-owned folder counts as none.
QString RecordFilePath(const QString& programDir, const QString& dataHome);

// Reads the first blank-separated token (at most 51 characters, after at
// most MaxLeadingBlanks blanks) into best. Returns false, with best 0, when
// there is no readable file; a file without a token there reads as 0. A
// token that is no number raises EConvertError and leaves best alone.
bool ReadRecord(const QString& path, double& best);

// Stores score in "%f" form (six decimals, "." point, no line end) unless the
// record already holds as much: the save takes a lock that other games'
// saves wait for (a few seconds at most), reads the record again under it,
// and writes only a higher score. A record that holds no number is
// replaced. A symbolic link is followed to its end and the file there is
// replaced; the link stays. A new file beside the record is written, synced
// and renamed over it; where the folder takes no new file or refuses the
// rename but the record itself is writable, the record is rewritten in place
// so that it reads as the old or the new score at every moment (and is put
// back if that fails). The record's folder is created if missing (not at the
// end of a link). Temporary files that a dead game's save left beside the
// record are removed. Returns true when the record on disk holds at least
// score; on false the old record is byte for byte as it was and no stray file
// is left.
bool WriteRecord(const QString& path, double score);

// The steps of a save, for tests that make one of them fail. The lock is
// asked for again every few milliseconds while another game holds it; the
// cut to the new length belongs to the rewrite in place.
enum class RecordStep { Lock, CreateTemp, Write, Sync, Close, Rename, SyncFolder, Truncate };

// Installs a hook asked before each step; a non-zero answer is taken as the
// errno that step failed with. An empty hook removes it.
void SetRecordFaultHook(std::function<int(RecordStep)> hook);
