// The page: the main window's handlers. Pixel -> cell -> rule call -> redraw;
// every rule and every text beyond the designs' runs in the module compiled
// from rules/ and record/ (zumu.wasm); contract.js is what build.py read of
// its headers.
import { CellSize, Change, ChangeFields, Columns, CursorMove, Exports, RecordFileName, Rows, SizeText, Windows }
  from "./contract.js";

const BoardWidth = Columns * CellSize, BoardHeight = Rows * CellSize;
const $ = (id) => document.getElementById(id);
// The dialogs' caption, as the designs have it.
const Caption = document.querySelector("#OverForm .caption span").textContent;
const form = $("Form1");
const board = $("Image5");
board.setAttribute("aria-rowcount", String(Rows));
board.setAttribute("aria-colcount", String(Columns));

// ---- Modal messages: the record warning and the exception report --------

const messageBox = $("MessageBox");
const messageQueue = [];

function MessageBox(text, caption, kind) {
  return new Promise((resolve) => {
    messageQueue.push({ text, caption, kind, resolve });
    if (!messageBox.open) showNextMessage();
  });
}

function showNextMessage() {
  const next = messageQueue[0];
  if (!next) return;
  $("MessageText").textContent = next.text;
  $("MessageCaption").textContent = next.caption;
  messageBox.className = "window " + next.kind;
  messageBox.showModal();
  $("MessageOK").focus();
}

messageBox.addEventListener("close", () => {
  messageQueue.shift().resolve();
  showNextMessage();
});
$("MessageOK").addEventListener("click", () => messageBox.close());
messageBox.querySelector(".close").addEventListener("click", () => messageBox.close());

// An error that escapes a handler is reported, and the game goes on.
function ShowException(error) {
  const text = error instanceof Error ? error.message : String(error ?? "");
  MessageBox(text, Caption, "error");
}

const guarded = (handler) => (...args) => {
  try {
    const result = handler(...args);
    if (result && typeof result.catch === "function") result.catch(ShowException);
  } catch (error) {
    ShowException(error);
  }
};

window.addEventListener("error", (event) => {
  event.preventDefault();
  ShowException(event.error ?? event.message);
});
window.addEventListener("unhandledrejection", (event) => {
  event.preventDefault();
  ShowException(event.reason);
});

// ---- The rules module ---------------------------------------------------

async function loadRules() {
  const response = await fetch("zumu.wasm");
  if (!response.ok) throw new Error(`zumu.wasm: ${response.status}`);
  // Compiled while it downloads where the host says what it is; from its
  // bytes where the host sends it as something else.
  const module = response.headers.get("Content-Type") === "application/wasm"
    ? await WebAssembly.compileStreaming(response)
    : await WebAssembly.compile(await response.arrayBuffer());
  // The rules call nothing outside; what the C library links in for a fault
  // (abort, exit) stops the call with an error the page reports.
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== "function") throw new Error(`zumu.wasm wants ${from}.${name}`);
    imports[from] ??= {};
    imports[from][name] = () => {
      throw new Error(`zumu.wasm stopped (${name})`);
    };
  }
  const rules = (await WebAssembly.instantiate(module, imports)).exports;
  const missing = Exports.filter((name) => !(name in rules));
  if (missing.length) throw new Error(`zumu.wasm lacks ${missing.join(", ")}`);
  if (rules._initialize) rules._initialize();
  const seed = new Uint32Array(1);
  crypto.getRandomValues(seed);
  rules.zumu_seed(seed[0]);
  return rules;
}

// The tile strip, fetched once (not preloaded by the head: some browsers fetch
// a preloaded file again for a script's fetch) and decoded away from the
// page's thread; the legend beside each count is drawn
// from it as the board is.
async function loadTiles() {
  const response = await fetch("tiles.png");
  if (!response.ok) throw new Error(`tiles.png: ${response.status}`);
  const strip = await createImageBitmap(await response.blob());
  document.querySelectorAll(".legend").forEach((legend, i) => {
    const picture = document.createElement("canvas");
    picture.width = picture.height = CellSize;
    picture.getContext("2d").drawImage(strip, (i + 1) * CellSize, 0, CellSize, CellSize, 0, 0, CellSize, CellSize);
    legend.append(picture);
  });
  return strip;
}

// A text the module returns: UTF-8 at its address, ended by a zero byte.
const utf8 = new TextDecoder();
const utf8Out = new TextEncoder();

function text(address) {
  const bytes = new Uint8Array(game.rules.memory.buffer, address);
  return utf8.decode(bytes.subarray(0, bytes.indexOf(0)));
}

// Writes texts, each ended by a zero byte, where the module reads its input;
// a text that does not fit is cut. Returns the bytes of the first.
function putTexts(...texts) {
  const rules = game.rules;
  const input = new Uint8Array(rules.memory.buffer, rules.zumu_input(), rules.zumu_input_size());
  let at = 0, first = 0;
  texts.forEach((t, i) => {
    const bytes = utf8Out.encode(t).subarray(0, Math.max(0, input.length - 1 - at));
    input.set(bytes, at);
    if (i === 0) first = bytes.length;
    at += bytes.length;
    if (at < input.length) input[at++] = 0;
  });
  return first;
}

const ScoreText = (value, cut) => text(game.rules.zumu_score_text(value, cut ? 1 : 0));

// ---- The board picture and its draw-state ---------------------------------

// Tile index in tiles.png: 0 empty (white), 1-4 a kind, 5-8 a kind highlighted.
const NotDrawn = -1;
const shown = new Int8Array(Columns * Rows).fill(NotDrawn);
let tiles = null;
let context = null;
let pixelScale = 1;  // device pixels per design pixel
let edges = [];      // device-pixel edge of each cell line: edges[i] = round(33 i * scale)

// The window at its design size where it fits, else scaled down: sideways
// to the whole height the browser gives, upright (a phone held so) to the
// full width, at the foot of the screen, where a thumb reaches, with a line
// above it asking to turn the phone. The dialogs are scaled to fit on their own.
function fitWindow() {
  const width = window.innerWidth, height = window.innerHeight;
  const upright = height > width;
  const [formWidth, formHeight] = Windows.TForm1;
  const scale = Math.min(1, width / formWidth, upright ? 1 : height / formHeight);
  form.style.transform = scale < 1 ? `scale(${scale})` : "";
  form.style.marginRight = `${formWidth * (scale - 1)}px`;
  form.style.marginBottom = `${formHeight * (scale - 1)}px`;
  document.documentElement.classList.toggle("upright", upright && scale < 1);
  // The dialog with its frame (a pixel each side) and caption bar (30 pixels, style.css).
  const [dialogWidth, dialogHeight] = Windows.TOverForm;
  const dialogScale = Math.min(1, (width - 16) / (dialogWidth + 2), (height - 16) / (dialogHeight + 32));
  document.documentElement.style.setProperty("--dialog-scale", String(dialogScale));
  boardBox = null;
  const next = (window.devicePixelRatio || 1) * scale;
  if (next === pixelScale && context) return;
  pixelScale = next;
  edges = Array.from({ length: Columns + 1 }, (_, i) => Math.round(i * CellSize * pixelScale));
  board.width = edges[Columns];
  board.height = edges[Rows];
  // Small copies, many per move: a canvas kept in memory draws them for
  // less than one the GPU composites.
  context = board.getContext("2d", { willReadFrequently: true });
  context.imageSmoothingEnabled = false;
  shown.fill(NotDrawn);
  if (game.started) RedrawBoard();
}

// The one drawing operation: a cell takes the look of a tile, and only a cell
// whose look changes is copied. The keyboard's cursor is part of its cell's
// look: a frame just inside it, a black line and a white one, each as wide as
// a design pixel on the device.
const Framed = 16;
let cursorAt = -1;  // the framed cell, c * Rows + r; -1 none

function DrawCell(tile, c, r) {
  const at = c * Rows + r;
  const look = at === cursorAt ? tile | Framed : tile;
  if (shown[at] === look) return;
  shown[at] = look;
  const x = edges[c], y = edges[r], w = edges[c + 1] - x, h = edges[r + 1] - y;
  context.drawImage(tiles, tile * CellSize, 0, CellSize, CellSize, x, y, w, h);
  if (look & Framed) {
    const line = Math.max(1, Math.round(pixelScale));
    context.fillStyle = "#000";
    ring(x, y, w, h, line);
    context.fillStyle = "#fff";
    ring(x + line, y + line, w - 2 * line, h - 2 * line, line);
  }
}

function ring(x, y, w, h, line) {
  context.fillRect(x, y, w, line);
  context.fillRect(x, y + h - line, w, line);
  context.fillRect(x, y + line, line, h - 2 * line);
  context.fillRect(x + w - line, y + line, line, h - 2 * line);
}

function RedrawBoard() {
  if (game.board.buffer !== game.rules.memory.buffer) view();  // memory grew
  cursorAt = game.rules.zumu_cursor();
  const kinds = game.board, marked = game.marked;
  for (let c = 0; c < Columns; ++c) {
    for (let r = 0; r < Rows; ++r) {
      const k = kinds[c * Rows + r];
      DrawCell(k === 0 ? 0 : marked[c * Rows + r] ? k + 4 : k, c, r);
    }
  }
}

// ---- The game -------------------------------------------------------------

const game = {
  rules: null,
  started: false,
  board: null,   // Int32Array views of the module's grids, [column][row]
  marked: null,
};

function view() {
  const rules = game.rules;
  game.board = new Int32Array(rules.memory.buffer, rules.zumu_board(), Columns * Rows);
  game.marked = new Int32Array(rules.memory.buffer, rules.zumu_marked(), Columns * Rows);
}

const Edit1 = $("Edit1"), Edit6 = $("Edit6");
const counts = [$("Edit2"), $("Edit3"), $("Edit4"), $("Edit5")];

// A field shows a text from its first character. A text that would not fit
// with the field's inset (a three-digit count, "ZUMU!") gets the inset's room;
// what each text needs is measured once.
const tight = new Map();
function setText(field, text) {
  if (field.value === text) return;
  field.value = text;
  const key = field.id + "\n" + text;
  if (!tight.has(key)) {
    field.classList.remove("tight");
    tight.set(key, field.scrollWidth > field.clientWidth);
  }
  field.classList.toggle("tight", tight.get(key));
}

function ShowCounts() {
  counts.forEach((field, i) => setText(field, String(game.rules.zumu_kind_count(i + 1))));
}

// The size field's text for a change's SizeText. Asked of the module once
// for each size and group: a text it gave stays its answer, and a pointer
// movement asks for one.
const sizeTexts = new Map();
function SizeFieldText(size) {
  const key = size * 1024 + game.rules.zumu_link_count();
  let sizeText = sizeTexts.get(key);
  if (sizeText === undefined) sizeTexts.set(key, sizeText = text(game.rules.zumu_size_text(size)));
  return sizeText;
}

// What an input changed, as the module packs it (contract.js).
function Show(change) {
  const rules = game.rules;
  if (change & Change.Started) {
    form.classList.add("playing");
    game.started = true;
  }
  const size = (change >> ChangeFields.Size.shift) & ChangeFields.Size.mask;
  if (size !== SizeText.Unchanged) setText(Edit6, SizeFieldText(size));
  if (change & Change.Score) setText(Edit1, ScoreText(rules.zumu_score(), true));
  if (change & Change.Counts) ShowCounts();
  if (game.started && change & (Change.Board | Change.Cursor)) RedrawBoard();
  if (change & (Change.Board | Change.Cursor | Change.Ended) && document.activeElement === board) SayCursor(change);
  Say();
  if (change & Change.Score) KeepGame();
  if (change & Change.Ended) GameOver();
}

// Start. A given board (kinds, [column][row]) is played instead of a new
// random one: the tests lay out the boards they need this way.
function Button1Click(kinds) {
  const rules = game.rules;
  if (kinds) {
    new Int32Array(rules.memory.buffer, rules.zumu_laid(), Columns * Rows).set(kinds);
    view();
    Show(rules.zumu_start_laid());
  } else {
    view();
    Show(rules.zumu_start());
  }
}

// In an installed app window Quit closes it; in a tab it goes back to the
// start screen. A running game is dropped without dialog or record.
function Button2Click() {
  Show(game.rules.zumu_quit());
  DropKeptGame();
  if (window.matchMedia("(display-mode: standalone)").matches) window.close();
  game.started = false;
  form.classList.remove("playing");
  context.clearRect(0, 0, board.width, board.height);
  shown.fill(NotDrawn);
  setText(Edit1, "0");
  setText(Edit6, "0");
  counts.forEach((field) => setText(field, ""));
}

// The board's place on the page changes only with the window's size; asking
// for it on every move would lay the page out again after each new text.
let boardBox = null;

function cellAt(event) {
  const box = boardBox ?? (boardBox = board.getBoundingClientRect());
  const x = ((event.clientX - box.left) * BoardWidth) / box.width;
  const y = ((event.clientY - box.top) * BoardHeight) / box.height;
  if (x < 0 || y < 0 || x >= BoardWidth || y >= BoardHeight) return [-1, -1];
  return [Math.floor(x / CellSize), Math.floor(y / CellSize)];
}

// The preview: what a release would clear, highlighted, and its size shown.
function Image5MouseMove(c, r) {
  if (game.rules) Show(game.rules.zumu_point(c, r));
}

function Image5MouseUp() {
  if (game.rules) Show(game.rules.zumu_release());
}

// Mouse: movement previews, a button released after a press on the board
// clears. A press that began elsewhere does nothing here, and the pointer
// stays captured while a button is held, so a drag off the board selects
// nothing. Touch and pen have no hover: a tap previews, a second tap on a
// highlighted cell clears it.
let pressed = false;
const ButtonBits = [1, 4, 2, 8, 16];  // event.button -> its bit in event.buttons
board.addEventListener("pointerdown", guarded((event) => {
  if (event.pointerType !== "mouse") return;
  pressed = true;
  board.setPointerCapture(event.pointerId);
  if (event.button === 1) event.preventDefault();  // no autoscroll
}));
board.addEventListener("pointermove", guarded((event) => {
  if (event.pointerType !== "mouse") return;
  const [c, r] = cellAt(event);
  Image5MouseMove(c, r);
  // A button let go while another stays down is a release too.
  if (pressed && event.button >= 0 && !(event.buttons & ButtonBits[event.button])) Image5MouseUp();
}));
board.addEventListener("pointerup", guarded((event) => {
  if (event.pointerType === "mouse") {
    if (!pressed) return;
    if (event.buttons === 0) pressed = false;
    Image5MouseUp();
    return;
  }
  if (game.rules) Show(game.rules.zumu_tap(...cellAt(event)));
}));
// However the press ends (a release, a dialog over the board, a cancel).
board.addEventListener("lostpointercapture", () => { pressed = false; });
board.addEventListener("pointercancel", () => { pressed = false; });
board.addEventListener("contextmenu", (event) => event.preventDefault());
board.addEventListener("auxclick", (event) => event.preventDefault());
// Pointing never takes the keyboard focus: the cursor shows for keys alone.
board.addEventListener("mousedown", (event) => event.preventDefault());

// ---- The keyboard ------------------------------------------------------------

// The board is the last stop of Tab. While it has the focus a cursor frames
// one cell; the preview follows it as it follows the pointer.
const CursorKeys = {
  ArrowLeft: CursorMove.Left, ArrowRight: CursorMove.Right, ArrowUp: CursorMove.Up, ArrowDown: CursorMove.Down,
  Home: CursorMove.FirstColumn, End: CursorMove.LastColumn, PageUp: CursorMove.TopRow, PageDown: CursorMove.BottomRow,
};
board.addEventListener("keydown", guarded((event) => {
  if (!game.rules || event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.key in CursorKeys) Show(game.rules.zumu_key(CursorKeys[event.key]));
  else if (event.key === " " || event.key === "Enter") Show(game.rules.zumu_select());
  else return;
  event.preventDefault();
}));
board.addEventListener("focus", guarded(() => {
  if (game.rules) Show(game.rules.zumu_focus(1));
}));
board.addEventListener("blur", guarded(() => {
  if (game.rules) Show(game.rules.zumu_focus(0));
}));

// A new game from anywhere in the page, as Start: F2 (the browser keeps Ctrl+N).
window.addEventListener("keydown", guarded(async (event) => {
  if (event.key !== "F2" || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
  event.preventDefault();
  if (document.querySelector("dialog[open]")) return;  // a dialog answers first
  await ready;
  Button1Click(null);
}));

// What a screen reader says of the cursor's cell. The board names the cell
// as its active descendant; two cells take turns, so that every new text is
// a new descendant and is read out, even on the same cell.
const cellNames = [$("Cell0"), $("Cell1")];
let cellTurn = 0;

function SayCursor() {
  const rules = game.rules;
  const at = rules.zumu_cursor();
  if (at < 0) return;
  const name = text(rules.zumu_cursor_name());
  const current = cellNames[cellTurn];
  if (board.getAttribute("aria-activedescendant") === current.id && current.getAttribute("aria-label") === name)
    return;
  cellTurn ^= 1;
  const cell = cellNames[cellTurn];
  cell.setAttribute("aria-label", name);
  board.setAttribute("aria-activedescendant", cell.id);
}

// ---- Focus cues ------------------------------------------------------------

// Focus rectangles show from the first key on, until the pointer is used again.
document.addEventListener("keydown", () => document.documentElement.classList.add("keys"), true);
document.addEventListener("pointerdown", () => document.documentElement.classList.remove("keys"), true);
// A field that Tab passes through keeps no selection behind it (some browsers
// select its text as the focus comes, and leave it drawn as the focus goes).
for (const field of document.querySelectorAll("input")) {
  field.addEventListener("blur", () => field.setSelectionRange(0, 0));
}

// ---- The record ------------------------------------------------------------

// The best score, kept in the browser's storage for the page's origin under
// the record file's name (RecordFileName), as the same one-token "%f" text
// the desktop game writes, and read by the same reader.

class EConvertError extends Error {}

// The score the stored text holds (a reader looks at its first bytes only);
// throws EConvertError for a token that is no number.
function ReadRecordText(stored) {
  const rules = game.rules;
  const length = putTexts(stored.slice(0, rules.zumu_input_size()));
  if (!rules.zumu_read_record(length)) throw new EConvertError(text(rules.zumu_output()));
  return rules.zumu_record_best();
}

// What storage holds, or null when there is none (missing, or storage the
// browser refuses: then, as with an unreadable file, the best is 0).
function storedText() {
  try {
    return window.localStorage.getItem(RecordFileName);
  } catch {
    return null;
  }
}

// Reads the record: { read, best }. Throws EConvertError for a token that is
// no number.
function ReadRecord() {
  const stored = storedText();
  if (stored === null) return { read: false, best: 0 };
  return { read: true, best: ReadRecordText(stored) };
}

// Stores score unless the record already holds as much (a second look, just
// before writing), and checks what was written. True when the record holds
// at least score. Synchronous, so it also serves a page that is going away.
function SaveRecord(score) {
  const stored = storedText();
  if (stored !== null) {
    try {
      if (ReadRecordText(stored) >= score) return true;
    } catch (e) {
      if (!(e instanceof EConvertError)) throw e;  // no number: replaced
    }
  } else if (score <= 0) {
    return true;
  }
  const written = text(game.rules.zumu_record_text(score));
  let saved;
  try {
    window.localStorage.setItem(RecordFileName, written);
    saved = window.localStorage.getItem(RecordFileName) === written;
  } catch {
    saved = false;
  }
  return saved;
}

// Runs save (a SaveRecord) under the record's lock: two pages ending at
// once take turns, and the second looks again under it, so the higher score
// stays. Resolves to what save returns.
async function WithRecordLock(save) {
  try {
    return navigator.locks ? await navigator.locks.request(RecordFileName, save) : save();
  } catch {
    return save();  // no lock to be had here (an insecure page): the second look alone
  }
}

// What the input did, as the game core words it (a clear, a new game, an
// edge), into a polite live region; read after what the reader is saying.
const said = $("Said");

function Say() {
  const news = text(game.rules.zumu_announcement());
  if (news) said.textContent = news;
}

// ---- The game-over dialog --------------------------------------------------

const OverForm = $("OverForm");
let ended = null;      // { score, scoreText, endState } of the game the dialog shows
let BestScore = 0;     // the best score as last read

// A beaten record is saved once: as the dialog closes, or sooner, as soon as
// the page may be lost with the dialog still open (hidden, frozen, left): a
// page in the background is often discarded without another event, and a
// closing one gives no time to wait for the lock.
let due = null;        // { score, saved: null until tried, then true or false, warned }
let kept = 0;          // the highest score this page's saves left in the record

function saveDue(record) {
  if (record.saved === null) record.saved = SaveRecord(record.score);
  if (record.saved) kept = Math.max(kept, record.score);
  return record.saved;
}

// Storage the browser may clear to make room is asked to be kept, but only
// where that asks the player nothing: some browsers put the question over the
// game (and a headless one never answers it). Where the player or the browser
// has already said yes, the request is granted without a word.
function keepStored() {
  if (!navigator.storage?.persist || !navigator.permissions?.query) return;
  navigator.permissions.query({ name: "persistent-storage" })
    .then((status) => status.state === "granted" && navigator.storage.persist())
    .catch(() => {});
}

// Storage reaches the other tabs a moment after a save, and the lock does not
// wait for it: a tab whose game ended just after ours may look at the record
// before our score has reached it, and store its lower one over ours. The
// higher score stays: this page writes it back as the lower one arrives.
// (A removal, a clear of the site's data, is the player's and stays.)
window.addEventListener("storage", guarded((event) => {
  if (kept === 0 || event.key !== RecordFileName || event.newValue === null) return undefined;
  try {
    if (ReadRecordText(event.newValue) >= kept) return undefined;
  } catch {
    return undefined;  // no number: repaired by the next record, as on the desktop
  }
  return WithRecordLock(() => SaveRecord(kept));
}));

// A failed save is said once: when the dialog closes, or when the page is
// seen again after it failed in the background, whichever comes first.
function warnIfFailed(record) {
  if (record.saved !== false || record.warned) return undefined;
  record.warned = true;
  return MessageBox(text(game.rules.zumu_record_warning()), text(game.rules.zumu_record_warning_caption()),
                    "warning");
}

function GameOver() {
  const rules = game.rules;
  DropKeptGame();
  ended = { score: rules.zumu_score(), scoreText: Edit1.value, endState: rules.zumu_end_state() };
  let report = null;
  try {
    const record = ReadRecord();
    BestScore = record.best;
    if (record.read) $("OverEdit2").value = ScoreText(BestScore, false);
  } catch (error) {
    report = error;  // a damaged record: said once the dialog is up
  }
  const newRecord = rules.zumu_new_record(BestScore) === 1;
  due = newRecord ? { score: ended.score, saved: null, warned: false } : null;
  $("OverLabel1").textContent = text(rules.zumu_headline(BestScore));
  $("OverEdit1").value = ended.scoreText;
  $("OverLabel4").hidden = !newRecord;
  // Read out as the dialog opens: the headline names it, this describes it.
  putTexts($("OverLabel2").textContent, ended.scoreText, $("OverLabel3").textContent, $("OverEdit2").value,
           newRecord ? $("OverLabel4").textContent : "");
  $("OverSummary").textContent = text(rules.zumu_summary());
  OverForm.showModal();
  $("OverEdit1").blur();
  $("OverButton1").focus();
  if (report) ShowException(report);
}

OverForm.addEventListener("close", guarded(async () => {
  ended = null;
  const record = due;
  if (!record) return;
  await WithRecordLock(() => saveDue(record));
  if (record.saved) keepStored();
  if (due === record) due = null;
  await warnIfFailed(record);
}));
$("OverButton1").addEventListener("click", () => OverForm.close());
OverForm.querySelector(".close").addEventListener("click", () => OverForm.close());

// Where the page may go without another word. pagehide comes wherever
// unload would (and an unload listener would keep the page out of the
// back/forward cache).
const saveBeforeLoss = guarded(() => {
  if (due) saveDue(due);
  KeepGame();
});
const warnWhenSeen = guarded(() => {
  if (due && document.visibilityState === "visible") warnIfFailed(due);
});
window.addEventListener("pagehide", saveBeforeLoss);
document.addEventListener("freeze", saveBeforeLoss);
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") saveBeforeLoss();
  else warnWhenSeen();
});
document.addEventListener("resume", warnWhenSeen);

// ---- The running game kept over a reload -----------------------------------

// A phone's browser discards a page in the background and loads it again when
// the player comes back, and a player may reload by mistake: the running game
// is kept for this tab alone (session storage), as the game core writes it,
// after each clear and wherever the page may be lost; Quit, the game's end and
// Start (through its next keeping) drop it. A text the core does not take is
// dropped too.
const KeptGame = "zumu-game";
let keptText = "";  // what this page last kept: a closing page writes nothing new

function KeepGame() {
  const rules = game.rules;
  if (!rules) return;
  const zumu = text(rules.zumu_size_text(SizeText.Zumu));
  const size = Edit6.value === zumu ? -1 : Number(Edit6.value) || 0;
  const snapshot = text(rules.zumu_snapshot(size));
  if (snapshot === keptText) return;
  keptText = snapshot;
  try {
    if (snapshot) sessionStorage.setItem(KeptGame, snapshot);
    else sessionStorage.removeItem(KeptGame);
  } catch {
    // No storage for this tab: the game lives as long as the page.
  }
}

function DropKeptGame() {
  keptText = "";
  try {
    sessionStorage.removeItem(KeptGame);
  } catch {
    // Nothing kept where there is no storage.
  }
}

function ResumeKeptGame() {
  let kept = null;
  try {
    kept = sessionStorage.getItem(KeptGame);
  } catch {
    return;
  }
  if (!kept) return;
  const rules = game.rules;
  const bytes = utf8Out.encode(kept);
  const room = rules.zumu_resume_room();
  let change = 0;
  if (bytes.length < room) {
    new Uint8Array(rules.memory.buffer, rules.zumu_resume_text(), room).set(bytes);
    change = rules.zumu_resume(bytes.length);
  }
  if (!change) {
    DropKeptGame();
    return;
  }
  const size = rules.zumu_resumed_size();
  setText(Edit6, size < 0 ? text(rules.zumu_size_text(SizeText.Zumu)) : String(size));
  keptText = kept;
  view();
  Show(change);
}

// ---- Start-up --------------------------------------------------------------

// A reload starts as a first visit does, whatever texts the browser puts
// back into the fields it remembers.
for (const field of document.querySelectorAll("input")) field.value = field.defaultValue;

// Start needs the rules and the tiles, nothing else: the font comes in
// beside them and the fields' texts show when it is there.
const loading = [loadRules(), loadTiles()];  // before the first layout, which takes a while
fitWindow();
const ready = Promise.all(loading).then(([rules, tileStrip]) => {
  game.rules = rules;
  tiles = tileStrip;
  ResumeKeptGame();
  performance.mark("zumu-ready");  // Start answers from here on
});

$("Button1").addEventListener("click", guarded(async () => {
  await ready;
  Button1Click(null);
}));
$("Button2").addEventListener("click", guarded(async () => {
  await ready;
  Button2Click();
}));
window.addEventListener("resize", guarded(fitWindow));
ready.catch(ShowException);

// A new build is fetched in the background and takes effect at the next start.
if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});

// For the tests and the curious: the game as the page plays it.
game.play = (kinds) => ready.then(() => Button1Click(kinds));
game.ready = ready;
game.setText = setText;
game.ScoreText = ScoreText;
game.ReadRecordText = ReadRecordText;
window.zumuGame = game;
