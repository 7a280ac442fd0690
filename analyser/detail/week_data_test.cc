/*
 * Holds the JSON document of the period to three measures: golden text worked out by hand, the
 * same document made by other routes, and the schema read from the source tree. A scan of the
 * sample log gives the state, week_data_json turns it into text, and the text is then compared as
 * it is, parsed and walked member by member, or checked against the schema. The checker is itself
 * put to the test, on the keywords it knows and on documents broken on purpose, so that an empty
 * list of errors carries weight.
 */
#include "detail/week_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "detail/detail_test_support.h"
#include "detail/json_check.h"
#include "report/port_section.h"

namespace morvek {
namespace {

const std::string source_root = MORVEK_SOURCE_ROOT;

// A text that does not parse fails the test without stopping it. The value comes back as the
// parser left it, so lookups in it may then give null.
json_check::value parsed(const std::string& text) {
  json_check::value value;
  std::string error;
  EXPECT_TRUE(json_check::parse(text, value, error)) << error;
  return value;
}

// Read and parsed at the first call and kept for the later ones; a schema that is no JSON is
// reported in the test that happens to ask first.
const json_check::value& schema() {
  static const json_check::value value = parsed(read_file(source_root + "/doc/settimana.schema.json"));
  return value;
}

// An empty list means a valid document. Text that does not parse gives one entry of its own, so
// callers treat broken JSON and broken rules alike.
std::vector<std::string> schema_errors(const std::string& document) {
  json_check::value value;
  std::string error;
  if (!json_check::parse(document, value, error)) return {"no JSON: " + error};
  return json_check::checker(schema()).check(value);
}

// Walks down by member names and gives null when a step is missing, so a test can ask whether a
// nested member is there. The result points into `value`, which must outlive it; an empty path
// gives `value` itself.
const json_check::value* at(const json_check::value& value,
                            std::initializer_list<const char*> path) {
  const json_check::value* here = &value;
  for (const char* step : path) {
    if (here == nullptr) return nullptr;
    here = here->find(step);
  }
  return here;
}

// Each call scans the log anew, so a test may change its state without touching another's.
run_state sample_state() {
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, read_file(MORVEK_SAMPLE_LOG));
  return state;
}

// The whole document of the real BBS's day, every number of it worked out
// from the log by hand (tests/week-data/README.md shows how).
TEST(WeekData, GoldenDocumentOfTheSampleLog) {
  const run_state state = sample_state();
  // Compared as text, not as parsed values: spacing and the order of the members count too.
  EXPECT_EQ(week_data_json(state), read_file(source_root + "/tests/week-data/fbblog26.51.json"));
}

// With the ports' summaries that the run makes once for the report and the
// page, the document is the one made with its own; a port with records but
// no counted connection (none made for it) included.
TEST(WeekData, SharedPortSummariesGiveTheSameDocument) {
  run_state state = sample_state();
  // Put into the tables by hand, past the scan: port 8 then has a station's record while the
  // totals know no connection on it, which the assertion below makes sure of.
  user_record stray;
  stray.callsign = "QZ9ZZZ";
  stray.port = 8;
  stray.connections = 2;
  stray.yapp_uploads = 3;
  state.tables.user_list.push_back(stray);
  ASSERT_EQ(state.totals.port_connections[8], 0);
  // Made before port_summaries is set, so this document works out its own summaries; the one after
  // it uses the shared ones.
  const std::string own = week_data_json(state);
  state.port_summaries = std::make_shared<const port_pages>(summarize_ports(state));
  EXPECT_EQ(week_data_json(state), own);
  // Without this the two documents could agree merely because both leave the stray station out.
  EXPECT_NE(own.find("QZ9ZZZ"), std::string::npos);
}

// The history's rows asked for when the document comes to them give the
// document made with the rows at hand, asked for once.
TEST(WeekData, HistoryAskedForLateGivesTheSameDocument) {
  const run_state state = sample_state();
  std::vector<history_row> rows(2);
  rows[0].lines = 7;
  rows[1].lines = 3;
  int asked = 0;
  week_data_options late;
  // The return type is written out because a lambda would otherwise return a copy of the rows, and
  // the reference handed on would then lead to a temporary already gone.
  late.late_history = [&]() -> const std::vector<history_row>& {
    ++asked;
    return rows;
  };
  // Only the first document has the callback, so `asked` counts the calls of that one alone.
  EXPECT_EQ(week_data_json(state, late), week_data_json(state, {true, &rows}));
  EXPECT_EQ(asked, 1);
}

// The document made in pieces, as DATI writes it to its file, is the
// document made whole, whatever the size of the pieces: each piece leaves
// at the first value that finds it full, the rest at the end. Its sections
// made on threads of their own give it too.
TEST(WeekData, InPiecesTheSameDocument) {
  const run_state state = sample_state();
  const std::vector<history_row> rows(3);
  for (week_data_options options :
       {week_data_options{}, week_data_options{false, nullptr}, week_data_options{true, &rows}}) {
    // The yardstick: made whole and without threads, since none of the three option sets asks for
    // them.
    const std::string whole = week_data_json(state, options);
    week_data_options on_threads = options;
    on_threads.sections_on_threads = true;
    EXPECT_EQ(week_data_json(state, on_threads), whole);
    for (bool threads : {false, true}) {
    options.sections_on_threads = threads;
    // The sizes take in the borders: 0, which any text fills, the exact length of the document,
    // which nothing short of the whole text fills, and 1 MiB.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4096},
                              whole.size(), std::size_t{1} << 20}) {
      std::string joined, out;
      std::size_t drains = 0;
      write_week_data_json(state, options, out, piece, [&](std::string& text) {
        EXPECT_GE(text.size(), piece);
        joined += text;
        // The drain has to leave the text empty; otherwise the same bytes would be joined again
        // with the next piece.
        text.clear();
        ++drains;
      });
      // What never filled a piece is still in `out`; for a document shorter than the piece that is
      // the whole of it.
      joined += out;
      EXPECT_EQ(joined, whole) << "pieces of " << piece;
      if (piece > 0 && piece < whole.size()) {
        EXPECT_GE(drains, 1u) << piece;
        // Every drain takes at least `piece` bytes, so a document of 10000 bytes in pieces of 4096
        // allows two at most. The condition above also keeps a piece of 0 out of the division.
        EXPECT_LE(drains, whole.size() / piece) << piece;
      }
    }
    }
  }
}

// A keyword that the checker does not know would go unchecked, and documents would pass for the
// wrong reason.
TEST(WeekData, TheSchemaUsesOnlyWhatTheCheckerChecks) {
  std::vector<std::string> unknown;
  json_check::unknown_keywords(schema(), unknown);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(unknown.empty()) << unknown.front();
  // Ties the schema to the constants of the header: changing the version or the format in one
  // place alone fails here.
  EXPECT_EQ(at(schema(), {"properties", "version", "const"})->number, week_data_version);
  EXPECT_EQ(at(schema(), {"properties", "format", "const"})->text, week_data_format);
}

TEST(WeekData, DocumentsFollowTheSchema) {
  // Two unlike rows: one filled from a scan, still in progress and with a file name outside ASCII,
  // the other with little more than its dates and an unreadable file.
  std::vector<history_row> history(2);
  history[0] = week_history_row(sample_state());
  history[0].week = "2026-12-20";
  history[0].number = 51;
  history[0].last_day = "2026-12-26";
  history[0].in_progress = true;
  history[0].files = {"fbblog26.51", "FBBLOG.5\x82"};
  history[0].new_stations = 3;
  history[1].week = "2026-12-13";
  history[1].number = 50;
  history[1].last_day = "2026-12-19";
  history[1].unreadable = {"fbblog26.50"};
  // Stored documents and freshly made ones go through the same check. The last case is a state
  // that was never scanned, whose empty tables must still give every member that the schema
  // requires.
  const struct {
    const char* what;
    std::string document;
  } cases[] = {
      {"the golden file", read_file(source_root + "/tests/week-data/fbblog26.51.json")},
      {"the sample log's run with its history",
       read_file(source_root + "/tests/morvek/history-sample-log/expected/settimana.json")},
      {"a generated year's run with its history",
       read_file(source_root + "/tests/morvek/history-generated-year/expected/settimana.json")},
      {"the sample log", week_data_json(sample_state())},
      {"with a history", week_data_json(sample_state(), {true, &history})},
      {"marked lines left out", [] {
         run_state state = sample_state();
         // Leaving out needs both the marking byte in the settings and show_marked off.
         state.config.line_prefix = '\xff';
         return week_data_json(state, {false, nullptr});
       }()},
      {"no line at all", week_data_json(run_state{})},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> errors = schema_errors(c.document);
    EXPECT_TRUE(errors.empty()) << c.what << ": " << errors.size() << " errors, the first "
                                << errors.front();
  }
}

TEST(WeekData, CheckerFindsWhatIsWrong) {
  const std::string good = read_file(source_root + "/tests/week-data/fbblog26.51.json");
  // Replaces the first occurrence only, so each case has one thing wrong. A pattern no longer in
  // the golden file is reported by name.
  auto changed = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Some cases break a rule of the schema and others JSON itself; schema_errors gives an entry for
  // either, and which error it is does not matter here.
  const struct {
    const char* what;
    std::string document;
  } cases[] = {
      {"a wrong version", changed("\"version\": 1", "\"version\": 2")},
      {"a count as text", changed("\"resets\": 2", "\"resets\": \"2\"")},
      {"a negative count", changed("\"resets\": 2", "\"resets\": -2")},
      {"a fraction for a count", changed("\"resets\": 2", "\"resets\": 2.5")},
      {"a member missing", changed("\"resets\": 2,", "")},
      {"a member the schema does not know", changed("\"resets\": 2,", "\"resets\": 2, \"x\": 1,")},
      {"an hour too many", changed("\"hourly\": [0, ", "\"hourly\": [0, 0, ")},
      {"a port outside 1 to 9", changed("\"port\": 3,", "\"port\": 10,")},
      {"a kind of period not known", changed("\"weekly\"", "\"monthly\"")},
      {"a trailing comma", changed("\"lines\": 83\n", "\"lines\": 83,\n")},
      {"a raw control character", changed("\"QA1BBS\"", "\"QA1\tBBS\"")},
      {"bytes that are no UTF-8", changed("\"QA1BBS\"", "\"QA1\x82" "BBS\"")},
      {"a member named twice", changed("\"resets\": 2,", "\"resets\": 2, \"resets\": 2,")},
      {"text after the document", good + "{}"},
  };
  for (const auto& c : cases) EXPECT_FALSE(schema_errors(c.document).empty()) << c.what;
}

TEST(WeekData, MarkedLinesLeftOutOnlyWhenTheSettingsMarkThem) {
  run_state marked = sample_state();
  marked.config.line_prefix = '\xff';
  const json_check::value without = parsed(week_data_json(marked, {false, nullptr}));
  EXPECT_TRUE(at(without, {"marked_left_out"})->truth);
  // The member is absent, not null or zero, while `forwarding` below stays as an empty list.
  EXPECT_EQ(at(without, {"totals", "remote"}), nullptr);
  EXPECT_TRUE(at(without, {"forwarding"})->items.empty());
  for (const json_check::value& station : at(without, {"stations"})->items)
    EXPECT_EQ(station.find("forward"), nullptr);
  // What is not marked stays: the totals of the forwarded messages.
  EXPECT_EQ(at(without, {"totals", "forward", "received"})->number, 4);

  // The same marked state with the option on: the flag turns false and the members come back.
  const json_check::value with = parsed(week_data_json(marked, {true, nullptr}));
  EXPECT_FALSE(at(with, {"marked_left_out"})->truth);
  EXPECT_NE(at(with, {"totals", "remote"}), nullptr);
  EXPECT_EQ(at(with, {"forwarding"})->items.size(), 1u);

  // The sample's settings mark nothing (SI): nothing to leave out.
  const json_check::value unmarked = parsed(week_data_json(sample_state(), {false, nullptr}));
  // The flag tells what was really left out, not what was asked for: it is false here although
  // show_marked is false.
  EXPECT_FALSE(at(unmarked, {"marked_left_out"})->truth);
  EXPECT_EQ(at(unmarked, {"forwarding"})->items.size(), 1u);
}

TEST(WeekData, HistoryRowsWhenGiven) {
  const run_state state = sample_state();
  // Without rows the member is missing altogether; an empty list would say something else.
  EXPECT_EQ(parsed(week_data_json(state)).find("history"), nullptr);
  // The counts come from the scan of the sample log; the fields set below are fixed by hand so
  // that they can be compared.
  std::vector<history_row> rows(1, week_history_row(state));
  rows[0].week = "2026-12-20";
  rows[0].number = 51;
  rows[0].last_day = "2026-12-26";
  rows[0].files = {"fbblog26.51", "FBBLOG.\x82"};
  rows[0].unreadable = {"MORVEK.51"};
  rows[0].new_stations = 4;
  const json_check::value document = parsed(week_data_json(state, {true, &rows}));
  const json_check::value* history = document.find("history");
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->items.size(), 1u);
  const json_check::value& row = history->items[0];
  EXPECT_EQ(row.find("week")->text, "2026-12-20");
  EXPECT_EQ(row.find("number")->number, 51);
  EXPECT_EQ(row.find("last_day")->text, "2026-12-26");
  EXPECT_FALSE(row.find("in_progress")->truth);
  EXPECT_EQ(row.find("lines")->number, 83);
  // An assertion, because the next line indexes the second entry.
  ASSERT_EQ(row.find("files")->items.size(), 2u);
  EXPECT_EQ(row.find("files")->items[1].text, "FBBLOG.\u00e9");  // CP437 0x82
  ASSERT_EQ(row.find("unreadable")->items.size(), 1u);
  EXPECT_EQ(row.find("unreadable")->items[0].text, "MORVEK.51");
  EXPECT_TRUE(schema_errors(week_data_json(state, {true, &rows})).empty());
  std::vector<double> connections;
  for (const json_check::value& count : row.find("connections")->items)
    connections.push_back(count.number);
  // Ten counts, 16 connections in all; they are doubles because that is how the parsed value keeps
  // its numbers.
  EXPECT_EQ(connections, (std::vector<double>{1, 8, 6, 1, 0, 0, 0, 0, 0, 0}));
  const std::pair<const char*, double> members[] = {
      {"stations", 9},      {"new_stations", 4},  {"messages_written", 7}, {"messages_read", 5},
      {"messages_killed", 4}, {"forwarded_in", 4}, {"forwarded_out", 3},    {"downloads", 2},
      {"uploads", 1}};
  for (const auto& [name, value] : members) EXPECT_EQ(row.find(name)->number, value) << name;
}

// Callsigns, names and file names come from the log and the configuration
// as code page 437, whatever bytes they hold.
TEST(WeekData, TextFromTheLogAsUtf8) {
  run_state state;
  sample_settings(state.config);
  // The literal is cut in two because a hex escape takes in every hex digit after it, and the B
  // would become part of the number.
  state.config.bbs_callsign = "QA1\x8e" "BB";  // Ä
  state.config.port_names[1] = "Caf\x82\"1";  // é and a quote
  state.config.port_names[2] = "\\\x7f\xb3";  // a backslash, DEL, a box line
  // The transfer's line holds a full path, with control characters in its name; the document is
  // expected to give the name after the last backslash.
  scan_text_log(state, "122210000001CA QA1ABC\n"
                       "122210000101YD C:\\YAPP\\r\x82s\x01\x1f.T\x84T\n"
                       "122210000201XB\n");
  const std::string document = week_data_json(state);
  EXPECT_NE(document.find("\"bbs\": \"QA1\xc3\x84" "BB\""), std::string::npos);
  EXPECT_NE(document.find("\"name\": \"Caf\xc3\xa9\\\"1\""), std::string::npos);
  // DEL is expected as an escape, though JSON would allow it raw, and the box line as its three
  // bytes of UTF-8.
  EXPECT_NE(document.find("\"name\": \"\\\\\\u007f\xe2\x94\x82\""), std::string::npos);
  EXPECT_NE(document.find("\"file\": \"r\xc3\xa9s\\u0001\\u001f.T\xc3\xa4T\""), std::string::npos)
      << document;
  // The converted text must also be valid as a document, not only hold the expected pieces.
  const std::vector<std::string> errors = schema_errors(document);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace morvek
