/*
 * Checks how focus reports are queued, numbered and kept in a JSON file until the page
 * acknowledges them. Text goes through parse_outbox or load_outbox into an Outbox, which an
 * OutboxStore then changes by push, list and ack. The tests compare the store's snapshot with the
 * bytes on disk, so memory and file are judged together. RecordingFiles notes the order of file
 * calls and can fail chosen ones, while a settable clock decides the age of items. In next_id the
 * outbox keeps the last id given out, not the coming one: 0 means that the first push answers 1.
 */
#include "outbox.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "file_size_limit.hpp"
#include "outbox_fixture.hpp"

namespace moravine::focus_lock {
namespace {

using weft::testing_support::TempFolder;

// The text is compared byte for byte, so key order, spacing and escapes are all fixed here. Absent
// optional fields leave no key at all, rather than a null.
TEST(OutboxFormat, CompactFixedOrderAbsentFieldsLeftOut) {
  Report full{"s-1", "LOCKED", "RETURNED", "OS_ERROR", "2025-03-01T08:00:00.000Z"};
  Report odd{"lớp \"7A\"\\\n\t\x01", std::nullopt, "LOST", std::nullopt, std::nullopt};
  Outbox outbox{12, {{3, 1700000000000, full}, {12, 1700000000500, odd}}};
  const std::string golden =
      R"({"nextId":12,"items":[)"
      R"({"id":3,"queuedAt":1700000000000,"report":{"sessionId":"s-1","state":"LOCKED","event":"RETURNED","reason":"OS_ERROR","occurredAt":"2025-03-01T08:00:00.000Z"}},)"
      R"({"id":12,"queuedAt":1700000000500,"report":{"sessionId":"lớp \"7A\"\\\n\t\u0001","event":"LOST"}}]})";
  EXPECT_EQ(outbox_text(outbox), golden);
  EXPECT_EQ(outbox_text(Outbox{}), R"({"nextId":0,"items":[]})");

  // The page's list answer is written exactly as the file's items.
  weft::Json items = weft::Json::array();
  for (const Item& i : outbox.items) items.push_back(item_json(i));
  // Cuts the items array out of the golden text. The first '[' opens that array, and the extra 1
  // taken off the length drops the closing brace of the outer object.
  std::string items_text = golden.substr(golden.find('['), golden.size() - golden.find('[') - 1);
  EXPECT_EQ(items.dump(), items_text);
  // And it reads back as it was.
  EXPECT_EQ(parse_outbox(golden).value(), outbox);
}

// Reading is looser than writing: objects and arrays may be mixed, keys may come in any order and
// unknown ones are skipped. A duplicate key is refused even when it is unknown, and so is anything
// but white space after the value.
TEST(OutboxFormat, LoaderForms) {
  const Report lost = event_report("s", "LOST");
  // The outbox that several spellings below must all give: last id 3, and one item with id 2
  // queued at time 5.
  const Outbox one{3, {{2, 5, lost}}};
  struct Case {
    const char* name;
    std::string text;
    std::optional<Outbox> want;  // nullopt: refused
  };
  // Items come out sorted by id, and next_id is raised to the largest id: nextId 1 with ids 7 and
  // 3 gives items 3, 7 and next_id 7. An id above 9007199254740991 makes the loader number all
  // items anew, so 9007199254740993 and 3 become 2 and 1, and next_id becomes 2. With no items
  // left to number, such a nextId falls back to 0.
  const Case cases[] = {
      {"object form", R"({"nextId":3,"items":[{"id":2,"queuedAt":5,"report":{"sessionId":"s","event":"LOST"}}]})", one},
      {"keys in any order, nulls for absent fields",
       R"({"items":[{"report":{"event":"LOST","state":null,"sessionId":"s"},"queuedAt":5,"id":2}],"nextId":3})", one},
      {"array form", R"([3,[[2,5,["s",null,"LOST"]]]])", one},
      {"forms mixed", R"({"nextId":3,"items":[[2,5,{"sessionId":"s","event":"LOST"}]]})", one},
      {"unknown keys ignored everywhere",
       R"({"v":2,"nextId":3,"items":[{"id":2,"x":[1,{"y":null}],"queuedAt":5,"report":{"sessionId":"s","event":"LOST","mood":"ok"}}]})",
       one},
      {"white space around the value", " \t\r\n[3,[[2,5,[\"s\",null,\"LOST\"]]]]\n\n ", one},
      {"nextId below the largest id, items out of order",
       R"({"nextId":1,"items":[{"id":7,"queuedAt":1,"report":["b",null,"E"]},{"id":3,"queuedAt":2,"report":["a",null,"E"]}]})",
       Outbox{7, {{3, 2, event_report("a", "E")}, {7, 1, event_report("b", "E")}}}},
      {"equal ids keep their file order",
       R"([0,[[4,1,["x",null,"E"]],[2,1,["y",null,"E"]],[4,1,["z",null,"E"]]]])",
       Outbox{4, {{2, 1, event_report("y", "E")}, {4, 1, event_report("x", "E")}, {4, 1, event_report("z", "E")}}}},
      {"loaded items are not held to the push rules", R"([0,[[1,1,[""]]]])", Outbox{1, {{1, 1, Report{}}}}},
      {"ids past the page's numbers are numbered again from 1 in their order",
       R"([0,[[9007199254740993,1,["b",null,"E"]],[3,2,["a",null,"E"]]]])",
       Outbox{2, {{1, 2, event_report("a", "E")}, {2, 1, event_report("b", "E")}}}},
      {"a nextId past the page's numbers with nothing queued", R"({"nextId":9007199254740992,"items":[]})", Outbox{}},
      {"the last id the page holds stays", R"([9007199254740991,[[9007199254740991,1,["a",null,"E"]]]])",
       Outbox{kOutboxMaxId, {{kOutboxMaxId, 1, event_report("a", "E")}}}},
      {"empty", R"({"nextId":0,"items":[]})", Outbox{}},
      {"duplicate key at the top", R"({"nextId":3,"nextId":4,"items":[]})", std::nullopt},
      {"duplicate key in a report", R"([0,[[1,1,{"sessionId":"s","event":"A","event":"B"}]]])", std::nullopt},
      {"duplicate unknown key", R"({"nextId":0,"items":[],"x":1,"x":1})", std::nullopt},
      {"trailing garbage", R"({"nextId":0,"items":[]}x)", std::nullopt},
      {"a second value", R"({"nextId":0,"items":[]} {"nextId":0,"items":[]})", std::nullopt},
      {"invalid UTF-8 in a text", "[0,[[1,1,[\"s\xff\",null,\"E\"]]]]", std::nullopt},
      {"a byte-order mark", "\xEF\xBB\xBF{\"nextId\":0,\"items\":[]}", std::nullopt},
      {"cut short", R"({"nextId":0,"items":[)", std::nullopt},
      {"empty file", "", std::nullopt},
      {"nextId missing", R"({"items":[]})", std::nullopt},
      {"items missing", R"({"nextId":0})", std::nullopt},
      {"nextId negative", R"({"nextId":-1,"items":[]})", std::nullopt},
      {"nextId not whole", R"({"nextId":1.5,"items":[]})", std::nullopt},
      {"nextId beyond 64 bits", R"({"nextId":18446744073709551616,"items":[]})", std::nullopt},
      {"outbox array too long", R"([0,[],1])", std::nullopt},
      {"item array too short", R"([0,[[1,1]]])", std::nullopt},
      {"report without sessionId", R"([0,[[1,1,{"event":"E"}]]])", std::nullopt},
      {"sessionId null", R"([0,[[1,1,[null,null,"E"]]]])", std::nullopt},
      {"a field of another type", R"([0,[[1,1,["s",7,"E"]]]])", std::nullopt},
      {"report array too long", R"([0,[[1,1,["s",null,"E",null,null,null]]]])", std::nullopt},
      {"top level not a record", R"("outbox")", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = parse_outbox(c.text);
    // ASSERT stops the test on a mismatch, so value() below is not reached for a text that was
    // refused. The error text is read only when parsing failed.
    ASSERT_EQ(got.ok(), c.want.has_value()) << c.name << (got.ok() ? "" : ": " + got.error());
    if (c.want) {
      EXPECT_EQ(got.value(), *c.want) << c.name;
    }
  }
}

// The three outcomes of a load differ in what may be written later. Missing and moved-aside files
// leave the path free, so writable stays true; a broken file that stays in place makes it false.
TEST(OutboxLoad, AMissingFileIsAnEmptyOutboxAndABrokenOneIsMovedAside) {
  TempFolder dir("focus-outbox-load");
  const fs::path file = dir / kOutboxFileName;
  RecordingFiles files;
  std::ostringstream log;

  auto missing = load_outbox(files, file, log);
  EXPECT_EQ(missing.outbox, Outbox{});
  EXPECT_TRUE(missing.writable);
  EXPECT_EQ(log.str(), "");
  // A missing file costs one read and nothing else: no rename, and no folder or file made before
  // there is something to save.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"read focus-outbox.json"}));

  const std::string good = R"({"nextId":9,"items":[{"id":9,"queuedAt":1,"report":{"sessionId":"s","event":"E"}}]})";
  write_text(file, good);
  EXPECT_EQ(load_outbox(files, file, log).outbox, parse_outbox(good).value());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(log.str(), "");

  // One brace too many turns a good text into trailing garbage, so the whole file is refused
  // although its first part would parse.
  const std::string broken = good + "}";
  write_text(file, broken);
  // Forgets the two earlier loads, so the list below holds just the calls of this one.
  files.calls.clear();
  auto loaded = load_outbox(files, file, log);
  EXPECT_EQ(loaded.outbox, Outbox{});
  EXPECT_TRUE(loaded.writable);
  // The move must not replace an existing file, hence rename_noreplace. The folder is flushed
  // after it, because a rename is a change to the folder and could otherwise be lost in a power
  // cut.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"read focus-outbox.json",
                                                   "rename_noreplace focus-outbox.json focus-outbox.json.bad",
                                                   "flush_dir " + dir.path().filename().string()}));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(file_text(aside_path_of(file)), broken);  // every byte of it kept
  EXPECT_NE(log.str().find("[focus-lock] cannot read " + file.string()), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("moved it to " + aside_path_of(file).string()), std::string::npos) << log.str();

  // A broken file that cannot be moved is never overwritten: memory only.
  write_text(file, broken);
  // The injected error comes back before the real rename is tried, so the broken file is still
  // under its own name when the load ends.
  files.fail = {"rename_noreplace"};
  std::ostringstream log2;
  auto stuck = load_outbox(files, file, log2);
  EXPECT_FALSE(stuck.writable);
  EXPECT_NE(log2.str().find("nor move it aside (injected)"), std::string::npos) << log2.str();
  EXPECT_EQ(file_text(file), broken);
}

// Doubles hold whole numbers exactly up to 2^53, which is 9007199254740992. The id
// 9007199254740993 rounds to that same value, so the page could not tell these two items apart,
// and an ack for one would miss the other. Numbering them anew on load gives A the id 1 and B the
// id 2.
TEST(OutboxLoad, AFileCountingPastThePagesNumbersLosesNoReport) {
  TempFolder dir("focus-outbox-past");
  const fs::path file = dir / kOutboxFileName;
  write_text(file,
             R"({"nextId":18446744073709551615,"items":[)"
             R"([9007199254740993,1700000000000,["s",null,"B"]],[9007199254740992,1700000000000,["s",null,"A"]]]})");
  auto files = std::make_shared<RecordingFiles>();
  std::ostringstream log;
  auto loaded = load_outbox(*files, file, log);
  // Numbering items anew is not treated as damage: the file is neither moved nor complained about.
  EXPECT_EQ(log.str(), "");
  // Equal to the queuedAt of both items, so their age is zero and list() does not drop them as too
  // old.
  std::uint64_t now = 1'700'000'000'000;
  OutboxStore store(file, loaded.outbox, files, [&now] { return now; });

  // The page holds ids as doubles and acks each report it listed.
  std::vector<std::string> sent;
  for (const Item& i : store.list()) {
    sent.push_back(*i.report.event);
    // The cast to double and back imitates the trip through the page. It changes nothing for small
    // ids, but would turn 9007199254740993 into 9007199254740992.
    store.ack(static_cast<std::uint64_t>(static_cast<double>(i.id)));
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(store.snapshot().items.empty());
  // Ids go on from the new numbering: 1 and 2 were given on load, so the next is 3, even though
  // the queue is empty by now.
  EXPECT_EQ(store.push(event_report("s", "C")).value(), 3u);
}

// Uses the real file calls, since the point is which names are already taken on disk.
TEST(OutboxLoad, EveryBrokenFileKeepsANameOfItsOwn) {
  TempFolder dir("focus-outbox-aside");
  const fs::path file = dir / kOutboxFileName;
  PosixOutboxFiles files;
  std::vector<std::string> broken;
  // Each run finds the names of the runs before it taken and moves on to the next number: run 0
  // gets name 0, run 1 name 1, run 2 name 2.
  for (int run = 0; run < 3; ++run) {
    broken.push_back("{\"nextId\":" + std::to_string(run) + ",");  // cut short, a different one each run
    write_text(file, broken.back());
    std::ostringstream log;
    auto loaded = load_outbox(files, file, log);
    EXPECT_TRUE(loaded.writable) << run;
    EXPECT_NE(log.str().find("moved it to " + aside_path_of(file, static_cast<unsigned>(run)).string()), std::string::npos)
        << log.str();
  }
  EXPECT_EQ(aside_path_of(file, 0).filename(), "focus-outbox.json.bad");
  EXPECT_EQ(aside_path_of(file, 2).filename(), "focus-outbox.json.bad.2");
  for (unsigned run = 0; run < 3; ++run) EXPECT_EQ(file_text(aside_path_of(file, run)), broken[run]) << run;

  // A gap is filled before later names; with every name taken the file stays
  // where it is and this run writes nothing.
  fs::remove(aside_path_of(file, 1));
  write_text(file, "x");
  std::ostringstream log;
  EXPECT_TRUE(load_outbox(files, file, log).writable);
  EXPECT_EQ(file_text(aside_path_of(file, 1)), "x");
  // Names 0 to 2 exist by now, with 1 just refilled, so writing 3 up to kAsideNames - 1 leaves no
  // free name.
  for (unsigned n = 3; n < kAsideNames; ++n) write_text(aside_path_of(file, n), "taken");
  write_text(file, "y");
  std::ostringstream full;
  // With no name to move to, the file must not be written over, so the load reports writable as
  // false and "y" stays where it is.
  EXPECT_FALSE(load_outbox(files, file, full).writable);
  EXPECT_EQ(file_text(file), "y");
  EXPECT_NE(full.str().find("is taken"), std::string::npos) << full.str();
  // The first broken file still has its own bytes: neither the refill nor the full set of names
  // replaced it.
  EXPECT_EQ(file_text(aside_path_of(file, 0)), broken[0]);
}

TEST(OutboxLoad, AnUnreadableFileIsMovedAsideToo) {
  TempFolder dir("focus-outbox-unreadable");
  const fs::path file = dir / kOutboxFileName;
  // A folder under the file's name gives a read error other than "no such file", which must not be
  // taken for an empty outbox. A rename moves a folder just as well as a file.
  fs::create_directory(file);  // reading a folder fails, but it is not missing
  PosixOutboxFiles files;
  std::ostringstream log;
  auto loaded = load_outbox(files, file, log);
  EXPECT_TRUE(loaded.writable);
  EXPECT_TRUE(fs::is_directory(aside_path_of(file)));
  EXPECT_NE(log.str().find("(Is a directory)"), std::string::npos) << log.str();
}

// The order is what keeps the file whole. The text is flushed before the rename, so the final name
// never points at bytes that have not reached the disk, and the folder is flushed after it so that
// the rename itself lasts.
TEST(OutboxSave, WritesTheTemporaryFileFlushesItRenamesThenFlushesTheFolders) {
  StoreFixture f("save");
  ASSERT_EQ(f.store.push(event_report("s", "LOST")).value(), 1u);
  // Its length must match the "write" entry below: a save writes the whole outbox, not just the
  // new item.
  const std::string text = outbox_text(f.store.snapshot());
  EXPECT_EQ(f.files->calls,
            (std::vector<std::string>{"create_dirs " + f.dir.filename().string(), "open focus-outbox.json.tmp",
                                      "write " + std::to_string(text.size()), "flush", "close",
                                      "rename focus-outbox.json.tmp focus-outbox.json",
                                      "flush_dir " + f.dir.filename().string()}));
  EXPECT_EQ(file_text(f.file()), text);
  EXPECT_FALSE(fs::exists(temp_path_of(f.file())));

  // A folder that had to be made is flushed into its parent as well.
  TempFolder top("focus-outbox-save-nested");
  RecordingFiles files;
  ASSERT_TRUE(save_outbox(files, top / "a" / "b" / kOutboxFileName, Outbox{}).ok());
  // The file's own folder b is flushed first, for the rename. Then come the parents of the folders
  // that were made, outermost first: top holds the new a, and a holds the new b.
  EXPECT_EQ(std::vector<std::string>(files.calls.end() - 3, files.calls.end()),
            (std::vector<std::string>{"flush_dir b", "flush_dir " + top.path().filename().string(), "flush_dir a"}));
}

// The queue in memory leads and the file follows: push answers with an id even when the save fails
// at any of these steps.
TEST(OutboxSave, AFailedSaveIsIgnoredAndTheNextOneWritesEverything) {
  for (const char* step : {"create_dirs", "open", "write", "flush", "rename", "flush_dir"}) {
    StoreFixture f(std::string("fail-") + step);
    f.files->fail = {step};
    EXPECT_EQ(f.store.push(event_report("s", "A")).value(), 1u) << step;
    EXPECT_EQ(f.store.push(event_report("s", "B")).value(), 2u) << step;
    // An opened file is closed whatever fails after the open.
    const bool opened = std::string(step) != "create_dirs" && std::string(step) != "open";
    // Two pushes make two save attempts. With "flush" failing, both have opened a file and must
    // close it, giving 2; with "open" failing there is no descriptor to close, giving 0.
    EXPECT_EQ(std::count(f.files->calls.begin(), f.files->calls.end(), "close"), opened ? 2 : 0) << step;
    f.files->fail.clear();
    // The ack changes the queue and so saves again, this time without a failure. The file then
    // holds B and next_id 2, including what the failed saves had left out.
    f.store.ack(1);
    EXPECT_EQ(parse_outbox(file_text(f.file())).value(), f.store.snapshot()) << step;
  }
}

// The short write hits the temporary file, and the rename is not reached, so the old text survives
// under the real name.
TEST(OutboxSave, ASaveTheDiskCutsShortLeavesTheLastWholeFile) {
  StoreFixture f("cut");
  ASSERT_TRUE(f.store.push(event_report("s", "A")).ok());
  const std::string whole = file_text(f.file());
  {
    // A second item adds far more than 10 bytes, so the write cannot finish. The inner block ends
    // the cap before the checks that follow.
    weft::testing_support::FileSizeLimit cap(whole.size() + 10);  // the next text is longer
    ASSERT_TRUE(f.store.push(event_report("s", "B")).ok());         // kept in memory all the same
  }
  EXPECT_EQ(file_text(f.file()), whole);
  EXPECT_EQ(f.ids(), (std::vector<std::uint64_t>{1, 2}));
}

// A report needs a sessionId and at least one of state and event, and each field that is present
// must be 1 to 64 bytes long.
TEST(OutboxPush, ValidationRefusesAndChangesNothing) {
  // Round brackets matter here: with braces, 64 and 's' would be read as a list of two characters.
  const std::string s64(64, 's'), s65(65, 's');
  struct Case {
    const char* name;
    Report report;
    bool ok;
  };
  // The limit is on bytes, not letters: the accented letter takes 3 bytes in UTF-8, so 21 + 3 + 40
  // makes exactly 64 and passes.
  const Case cases[] = {
      {"state only", {"s", "LOCKING", std::nullopt, std::nullopt, std::nullopt}, true},
      {"event only", {"s", std::nullopt, "LOST", std::nullopt, std::nullopt}, true},
      {"every field 64 bytes", {s64, s64, s64, s64, s64}, true},
      {"UTF-8 counted in bytes", {std::string(21, 'a') + "ộ" + std::string(40, 'a'), "S", std::nullopt, std::nullopt, std::nullopt}, true},
      {"sessionId 65 bytes", {s65, "S", std::nullopt, std::nullopt, std::nullopt}, false},
      {"sessionId empty", {"", "S", std::nullopt, std::nullopt, std::nullopt}, false},
      {"neither state nor event", {"s", std::nullopt, std::nullopt, "OS_ERROR", "t"}, false},
      {"empty reason", {"s", "S", std::nullopt, "", std::nullopt}, false},
      {"empty state", {"s", "", "E", std::nullopt, std::nullopt}, false},
      {"occurredAt 65 bytes", {"s", "S", std::nullopt, std::nullopt, s65}, false},
      {"event 65 bytes", {"s", std::nullopt, s65, std::nullopt, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    StoreFixture f("valid");
    auto r = f.store.push(c.report);
    EXPECT_EQ(r.ok(), c.ok) << c.name;
    if (c.ok) continue;
    EXPECT_EQ(r.error(), kInvalidReport) << c.name;
    EXPECT_EQ(f.store.snapshot(), Outbox{}) << c.name;
    // Validation comes before any file work, so a refused report does not even reach create_dirs.
    EXPECT_TRUE(f.files->calls.empty()) << c.name;
  }
}

// A report with occurredAt is compared with all queued items, since an equal time means the same
// happening. Without a time, only the newest item counts: the same event may truly happen again
// once another has come between.
TEST(OutboxPush, DuplicatesGiveTheExistingId) {
  const Report a_at = event_report("s", "LOST", "2025-03-01T08:00:00Z");
  const Report b_at = event_report("s", "RETURNED", "2025-03-01T08:00:05Z");
  const Report a = event_report("s", "LOST");
  const Report b = event_report("s", "RETURNED");
  Report a_at_reason = a_at;
  a_at_reason.reason = "OS_ERROR";
  Report a_other_session = a;
  a_other_session.session_id = "t";
  struct Case {
    const char* name;
    std::vector<Report> pushes;
    std::vector<std::uint64_t> answers;
    std::size_t items;
  };
  // In the first row b differs from b_at by its missing time and gets id 3, then a_at comes back
  // and answers 1 although two items follow it. In the third row the last item is b when a
  // returns, so a is new and gets 3.
  const Case cases[] = {
      {"with occurredAt, other items between", {a_at, b_at, b, a_at}, {1, 2, 3, 1}, 3},
      {"without occurredAt, twice in a row", {a, a}, {1, 1}, 1},
      {"without occurredAt, another between", {a, b, a}, {1, 2, 3}, 3},
      {"one field more is another report", {a_at, a_at_reason}, {1, 2}, 2},
      {"another session is another report", {a, a_other_session}, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    StoreFixture f("dup");
    std::vector<std::uint64_t> answers;
    for (const Report& r : c.pushes) answers.push_back(f.store.push(r).value());
    EXPECT_EQ(answers, c.answers) << c.name;
    EXPECT_EQ(f.store.snapshot().items.size(), c.items) << c.name;
    // A duplicate is saved too.
    EXPECT_EQ(f.files->saves(), c.pushes.size()) << c.name;
  }
}

// The session ids differ on purpose: equal reports without a time would answer the existing id and
// the queue would never fill. With a limit of 500, the last push removes id 1 and leaves 2 to 501.
TEST(OutboxPush, The501stPushDropsTheOldest) {
  StoreFixture f("limit");
  for (int i = 1; i <= 501; ++i) ASSERT_EQ(f.store.push(event_report("s" + std::to_string(i), "LOST")).value(), std::uint64_t(i));
  Outbox now = f.store.snapshot();
  ASSERT_EQ(now.items.size(), kOutboxLimit);
  EXPECT_EQ(now.items.front().id, 2u);
  EXPECT_EQ(now.items.back().id, 501u);
  EXPECT_EQ(now.next_id, 501u);
  EXPECT_EQ(parse_outbox(file_text(f.file())).value(), now);
}

// The file claims nextId 2 but holds id 40. The loader raises the number to 40, and the push adds
// one.
TEST(OutboxPush, IdsContinueAfterTheLargestLoadedId) {
  StoreFixture f("continue", parse_outbox(R"({"nextId":2,"items":[[40,1,["s",null,"E"]]]})").value());
  EXPECT_EQ(f.store.push(event_report("s", "F")).value(), 41u);
}

// An id may be used again only when no queued item could be confused with it. So numbering
// restarts at 1 when the ids are used up and the queue is empty, and a push is refused while an
// old item is still waiting.
TEST(OutboxPush, IdsAreNeverHandedOutTwice) {
  const Item queued{kOutboxMaxId, 1'700'000'000'000, event_report("s", "OLD")};
  struct Case {
    const char* name;
    Outbox start;
    std::optional<std::uint64_t> id;  // none: refused
  };
  // For the third row, adding 1 to the largest 64-bit number would wrap to 0, so the end of the
  // range has to be noticed before counting on.
  const Case cases[] = {
      {"the last id the page can hold", {kOutboxMaxId - 1, {}}, kOutboxMaxId},
      {"used up, nothing queued: from 1 again", {kOutboxMaxId, {}}, 1},
      {"used up far past the page's numbers", {~std::uint64_t{0}, {}}, 1},
      {"used up with an item that may still be sent", {kOutboxMaxId, {queued}}, std::nullopt},
  };
  for (const Case& c : cases) {
    StoreFixture f("ids", c.start);
    auto got = f.store.push(event_report("s", "NEW"));
    if (!c.id) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error(), kOutboxIdsUsedUp) << c.name;
      EXPECT_EQ(f.store.snapshot(), c.start) << c.name;
      EXPECT_EQ(f.files->saves(), 0u) << c.name;
      // A refused push has no value, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    EXPECT_EQ(got.value(), *c.id) << c.name;
    EXPECT_EQ(f.store.snapshot().next_id, *c.id) << c.name;
    EXPECT_EQ(parse_outbox(file_text(f.file())).value(), f.store.snapshot()) << c.name;
  }

  // Once the last old item is acknowledged, ids start again.
  StoreFixture f("ids-after-ack", Outbox{kOutboxMaxId, {queued}});
  // The search for a duplicate runs before a new id is needed, so this push succeeds where the
  // next one is refused.
  EXPECT_EQ(f.store.push(event_report("s", "OLD")).value(), kOutboxMaxId);  // an equal report still answers
  EXPECT_FALSE(f.store.push(event_report("s", "NEW")).ok());
  // Empties the queue, which is what allows the numbering to start from 1.
  f.store.ack(kOutboxMaxId);
  EXPECT_EQ(f.store.push(event_report("s", "NEW")).value(), 1u);
  EXPECT_EQ(f.store.push(event_report("s", "NEXT")).value(), 2u);
}

TEST(OutboxList, DropsItemsSixHoursOldOrAsFarInTheFuture) {
  constexpr std::uint64_t kNow = 1'700'000'000'000;
  struct Case {
    const char* name;
    std::uint64_t queued_at;
    bool kept;
  };
  // The two limits are not alike: an age of exactly 6 hours is dropped, while exactly 6 hours
  // ahead is kept. Times are unsigned, so a queuedAt in the future must not be subtracted blindly,
  // or it would look immensely old.
  const Case cases[] = {
      {"just queued", kNow, true},
      {"6 h - 1 ms old", kNow - kOutboxMaxAgeMs + 1, true},
      {"exactly 6 h old", kNow - kOutboxMaxAgeMs, false},
      {"older", 0, false},
      {"6 h ahead (clock went back)", kNow + kOutboxMaxAgeMs, true},
      {"6 h + 1 ms ahead", kNow + kOutboxMaxAgeMs + 1, false},
  };
  for (const Case& c : cases) {
    StoreFixture f("age");
    // The clock stands at queued_at for the push, which stamps the item, and is then set to kNow
    // for the list.
    f.now = c.queued_at;
    ASSERT_EQ(f.store.push(event_report("s", "LOST")).value(), 1u);
    f.now = kNow;
    f.files->calls.clear();
    auto listed = f.store.list();
    EXPECT_EQ(listed.size(), c.kept ? 1u : 0u) << c.name;
    // Only a list that dropped something writes the file.
    EXPECT_EQ(f.files->saves(), c.kept ? 0u : 1u) << c.name;
    // The list removes old items from the store itself, not just from its answer.
    EXPECT_EQ(f.store.snapshot().items.size(), listed.size()) << c.name;
  }
}

TEST(OutboxList, KeepsTheOrderOfWhatStays) {
  StoreFixture f("order");
  const std::uint64_t start = f.now;
  for (int i = 0; i < 4; ++i) {
    f.now = start + static_cast<std::uint64_t>(i) * 3'600'000;
    (void)f.store.push(event_report("s", "E" + std::to_string(i)));
  }
  // Items were queued at hours 0, 1, 2 and 3 and the clock now stands at hour 7. Their ages are 7,
  // 6, 5 and 4 hours, which leaves ids 3 and 4.
  f.now = start + kOutboxMaxAgeMs + 3'600'000;  // the first two are 7 h and 6 h old
  std::vector<std::uint64_t> ids;
  for (const Item& i : f.store.list()) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{3, 4}));
}

TEST(OutboxAck, RemovesTheIdAndAnUnknownIdWritesNothing) {
  StoreFixture f("ack");
  (void)f.store.push(event_report("s", "A"));
  (void)f.store.push(event_report("s", "B"));
  f.files->calls.clear();
  // An ack for an id that is not queued changes nothing, so there is no reason to write the file.
  f.store.ack(99);
  EXPECT_TRUE(f.files->calls.empty());
  EXPECT_EQ(f.ids(), (std::vector<std::uint64_t>{1, 2}));
  f.store.ack(1);
  EXPECT_EQ(f.files->saves(), 1u);
  EXPECT_EQ(f.ids(), (std::vector<std::uint64_t>{2}));
  // Ids are never handed out again.
  EXPECT_EQ(f.store.push(event_report("s", "A")).value(), 3u);
}

// Without a path, push, list and ack work on memory alone and make no file call, not even
// create_dirs. The fixed clock gives the item an age of zero, so list() keeps it.
TEST(OutboxStore, WithoutAPathItLivesInMemory) {
  auto files = std::make_shared<RecordingFiles>();
  OutboxStore store(std::nullopt, Outbox{}, files, [] { return std::uint64_t{5}; });
  EXPECT_EQ(store.push(event_report("s", "A")).value(), 1u);
  EXPECT_EQ(store.list().size(), 1u);
  store.ack(1);
  EXPECT_TRUE(files->calls.empty());
}

// report_of looks at shape and types: an object, a sessionId that is a string, and other known
// fields that are strings or null. Lengths and empty texts are left to push. An empty expected
// error stands for success.
TEST(OutboxReport, TheArgumentIsTypedBeforeItIsJudged) {
  using weft::Json;
  const std::pair<Json, std::string> cases[] = {
      {Json{{"sessionId", "s"}, {"state", nullptr}, {"event", "LOST"}}, ""},
      {Json{{"sessionId", "s"}, {"event", "LOST"}, {"extra", 1}}, ""},
      {Json{{"sessionId", ""}}, ""},  // typed right; the rules refuse it later
      {Json("s"), "expected an object, found string"},
      {Json{{"event", "LOST"}}, "missing field sessionId"},
      {Json{{"sessionId", 7}}, "sessionId: expected a string, found number"},
      {Json{{"sessionId", "s"}, {"reason", true}}, "reason: expected a string or null, found boolean"},
  };
  for (const auto& [value, error] : cases) {
    auto r = report_of(value);
    EXPECT_EQ(r.ok() ? "" : r.error(), error) << value.dump();
  }
  // A null state and an absent one give equal reports, so the duplicate check of push does not see
  // them as different.
  EXPECT_EQ(report_of(Json{{"sessionId", "s"}, {"state", nullptr}, {"event", "LOST"}}).value(),
            event_report("s", "LOST"));
}

}  // namespace
}  // namespace moravine::focus_lock
