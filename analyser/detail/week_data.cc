/*
 * Writes the statistics of a run as one JSON document. write_document fixes the order of the
 * sections; most of them are functions that take a `document`, read the run's state through it and
 * write to the one writer it holds. That common signature lets section_part make a section on
 * another thread, from a copy of the writer's position, and put it in place later. The result goes
 * into one string or, through a drain, out in pieces. The state is only read here, and has to stay
 * unchanged until the document is done, as up to three sections may read it at once.
 */
#include "detail/week_data.h"

#include "detail/json_writer.h"
#include "detail/week_detail.h"
#include "edge/work_thread.h"
#include "report/port_section.h"
#include "report/report.h"
#include "scan/log_line.h"
#include "tables/sort_keys.h"

namespace morvek {

namespace {

// What a section needs, passed as one argument. The writer and the state are references, so a
// `document` must not outlive either of them.
struct document {
  json_writer& json;
  const run_state& state;
  bool marked_left_out;
};

// Writes null where there is no figure, so that a reader can tell "not known" from 0.00.
// `hundredths` is not looked at when `known` is false.
void hundredths_or_null(json_writer& json, const char* member, bool known, int64_t hundredths) {
  json.name(member);
  if (known)
    json.hundredths(hundredths);
  else
    json.null();
}

// One number for each hour, zeros included, so that the position in the array is the hour's index.
void hours(json_writer& json, const char* member, const std::array<int32_t, diary_hours>& counts) {
  json.name(member);
  json.open_array(true);
  for (int32_t count : counts) json.number(count);
  json.close_array();
}

// Added up in 64 bits, since the hours together may pass what the 32 bits of one of them can hold.
int64_t sum(const std::array<int32_t, diary_hours>& counts) {
  int64_t total = 0;
  for (int32_t count : counts) total += count;
  return total;
}

// Counts and names are matched by position alone: command_kind_names must keep the order in which
// the counts are filled. Kinds with a count of 0 are written too, which gives the object the same
// members wherever it appears.
void commands(json_writer& json, const std::array<int64_t, command_kind_count>& counts) {
  json.name("commands");
  json.open_object(true);
  for (std::size_t kind = 0; kind < counts.size(); ++kind)
    json.member(command_kind_names[kind], counts[kind]);
  json.close_object();
}

void period(const document& d) {
  const run_state& state = d.state;
  json_writer& json = d.json;
  json.name("period");
  json.open_object();
  json.name("kind");
  json.string(state.options.weekly_mode ? "weekly" : "daily");
  json.name("start");
  json.string(state.scan.scan_start);
  json.name("end");
  json.string(state.scan.scan_end);
  json.member("lines", state.totals.lines_counted);
  json.close_object();
}

// Mixes plain counters of the run with counts kept under a letter, which kind_count looks up. Some
// members add two letters together, so a figure here need not equal any single count in the state.
void totals(const document& d) {
  const activity_totals& t = d.state.totals;
  json_writer& json = d.json;
  auto kind = [&t](char k) -> int64_t { return t.kind_count(k); };
  json.name("totals");
  json.open_object();
  json.member("resets", t.resets);
  json.member("connections", total_connections(t));
  // Index 0 of the port counts goes out under this name; the section on ports begins at 1 and does
  // not show it.
  json.member("keyboard_connections", t.port_connections[0]);
  // The number of keys that week_station_keys gives, which need not be the length of the
  // "stations" array: that one follows user_list.
  json.member("stations", static_cast<int64_t>(week_station_keys(d.state).size()));
  json.name("messages");
  json.open_object(true);
  json.member("read", kind('R'));
  json.member("written", kind('S'));
  json.member("written_bytes", t.written_total_bytes);
  // Two letters count as killed here. With 3 under 'K' and 2 under 'A' the member is 5.
  json.member("killed", kind('K') + kind('A'));
  json.close_object();
  json.name("uploads");
  json.open_object(true);
  json.member("bin", t.uploads_bin);
  json.member("txt", t.uploads_txt);
  json.member("yapp", t.uploads_yapp);
  json.member("modem", t.uploads_modem);
  json.close_object();
  json.name("downloads");
  json.open_object(true);
  json.member("bin", t.downloads_bin);
  json.member("txt", t.downloads_txt);
  json.member("yapp", t.downloads_yapp);
  json.member("modem", t.downloads_modem);
  json.close_object();
  json.name("pms");
  json.open_object(true);
  json.member("sent", kind('>'));
  json.member("sent_bytes", t.pms_out_bytes);
  json.member("received", kind('<'));
  json.member("received_bytes", t.pms_in_bytes);
  json.close_object();
  json.name("forward");
  json.open_object(true);
  json.member("sent", kind('F'));
  json.member("sent_bytes", t.fwd_out_bytes);
  json.member("received", kind('W') + kind('X'));
  json.member("received_bytes", t.fwd_in_bytes);
  json.member("duplicates", kind('N'));
  json.close_object();
  // When marked lines are left out the "remote" object is missing altogether, not written with
  // zeros. A reader has to allow for that.
  if (!d.marked_left_out) {
    json.name("remote");
    json.open_object(true);
    json.member("rejected", kind('J'));
    json.member("held", kind('H'));
    json.close_object();
  }
  commands(json, command_totals(d.state.detail, d.state.tables));
  json.close_object();
}

// A maximum below 1 means that nobody holds it: the member is then null, and the callsign is not
// read. The name is written first in both cases, so the member is always there.
void holder(json_writer& json, const char* member, const station_maximum& maximum) {
  json.name(member);
  if (maximum.value < 1) {
    json.null();
    return;
  }
  json.open_object(true);
  json.name("callsign");
  json.trimmed(maximum.holder);
  json.member("value", maximum.value);
  json.close_object();
}

// Writes an entry for each port from 1 up, hidden and unnamed ones included. The figures come from
// a summary that the run has made already, or from one made on the spot for a port that has none.
void ports(const document& d) {
  const run_state& state = d.state;
  json_writer& json = d.json;
  // The summaries that the run made for the report and the page, of the
  // ports that show; the others' made here (they may hold records all the
  // same).
  std::vector<record_positions> records;
  json.name("ports");
  json.open_array();
  for (int port = 1; port < port_count; ++port) {
    const std::size_t p = static_cast<std::size_t>(port);
    port_summary own;
    // The pointer is tested first, as a run may have made no summaries; `shown` then tells whether
    // this port's can be used.
    const bool made = state.port_summaries && state.port_summaries->shown[p];
    if (!made) {
      // The records are sorted out by port once, for the first port that needs them, and kept for
      // the later ones. If every port has its summary this is never done.
      if (records.empty()) records = records_by_port(state.tables);
      own = summarize_port(state.config, state.tables, records[p]);
    }
    // A reference in both cases, so a ready summary is not copied. `own` lives as long as this
    // turn of the loop, which is as long as `summary` is used.
    const port_summary& summary = made ? state.port_summaries->summaries[p] : own;
    const std::string& name = state.config.port_names[p];
    json.open_object();
    json.member("port", port);
    json.name("name");
    // The placeholder for a port without a name becomes null, so that it cannot be taken for a
    // real name.
    if (name == unnamed_port)
      json.null();
    else
      json.trimmed(name);
    json.name("hidden");
    json.boolean(is_hidden_port_name(name));
    json.member("connections", state.totals.port_connections[p]);
    json.name("hourly");
    json.open_array(true);
    // The table is held by hour and then by port, so the hours of one port are picked out across
    // its rows.
    for (const auto& hour : state.totals.hourly_connections) json.number(hour[p]);
    json.close_array();
    json.member("stations", summary.stations());
    json.member("uploads", summary.upload_sum);
    json.member("downloads", summary.download_sum);
    holder(json, "most_connections", summary.most_connections);
    holder(json, "most_uploads", summary.most_uploads);
    holder(json, "most_downloads", summary.most_downloads);
    json.member("bps_estimate", summary.bps);
    json.close_object();
  }
  json.close_array();
}

// The members that a port and the total have in common, kept in one place so that the two cannot
// drift apart. The caller opens and closes the object.
void connection_time_members(json_writer& json, const connection_time& time) {
  json.member("connected_minutes", time.minutes);
  json.member("connections", time.connections);
  json.member("stations", time.stations);
  int64_t hundredths = 0;
  // The call fills `hundredths` and tells whether there is a figure. It stands in a statement of
  // its own because the arguments of one call have no fixed order: `hundredths` might be read
  // before it was filled.
  bool known = time.minutes_per_connection(hundredths);
  hundredths_or_null(json, "minutes_per_connection", known, hundredths);
  known = time.minutes_per_station(hundredths);
  hundredths_or_null(json, "minutes_per_station", known, hundredths);
}

// All the times are worked out in one call, and the ports and the total are written from that one
// result. The ports run from 1 up, as in the "ports" section, so entries of both can be matched by
// position or by "port".
void connection_time_section(const document& d) {
  json_writer& json = d.json;
  const connection_times times = connection_times_of(d.state);
  json.name("connection_time");
  json.open_object();
  json.name("ports");
  json.open_array();
  for (int port = 1; port < port_count; ++port) {
    json.open_object(true);
    json.member("port", port);
    connection_time_members(json, times.ports[static_cast<std::size_t>(port)]);
    json.close_object();
  }
  json.close_array();
  json.name("total");
  json.open_object(true);
  connection_time_members(json, times.total);
  json.close_object();
  json.close_object();
}

// One line of text for each record of user_list, in the order of the list. Excluded stations are
// written too and marked as such, which leaves it to the reader to drop them.
void stations(const document& d) {
  const run_state& state = d.state;
  json_writer& json = d.json;
  // Made once for all stations, before the loop. The entries are found by position, so `done` has
  // to run parallel to user_list.
  const std::vector<station_commands> done = all_station_commands(state.detail, state.tables);
  json.name("stations");
  json.open_array();
  for (std::size_t position = 0; position < state.tables.user_list.size(); ++position) {
    const user_record& user = state.tables.user_list[position];
    json.open_object(true);
    json.name("callsign");
    json.trimmed(user.callsign);
    json.member("port", user.port);
    json.name("excluded");
    json.boolean(is_excluded_call(state.config, c_text(user.callsign)));
    json.member("connections", user.connections);
    json.member("connected_minutes", user.connect_minutes);
    json.member("written", user.written_count);
    json.member("written_bytes", user.written_bytes);
    json.member("read", user.read_count);
    json.member("killed", user.killed_count);
    json.member("yapp_uploads", user.yapp_uploads);
    json.member("yapp_downloads", user.yapp_downloads);
    // Left out as a whole when marked lines are, like "remote" in the totals. The object is opened
    // without asking for one line, but gets it from the station's object around it.
    if (!d.marked_left_out) {
      json.name("forward");
      json.open_object();
      json.member("sent", user.sent_count);
      json.member("sent_bytes", user.sent_bytes);
      json.member("received", user.received_count);
      json.member("received_bytes", user.received_bytes);
      json.member("duplicates", user.duplicates);
      json.member("rejected", user.rejected);
      json.member("held", user.held);
      json.member("bulletins", user.bulletins);
      json.member("privates", user.privates);
      json.member("acks", user.acks);
      json.close_object();
    }
    // Copied into the 64-bit array that commands() takes, so that stations and totals share one
    // way of writing them.
    std::array<int64_t, command_kind_count> counts{};
    for (std::size_t kind = 0; kind < counts.size(); ++kind)
      counts[kind] = done[position].counts[kind];
    commands(json, counts);
    json.close_object();
  }
  json.close_array();
}

// The array is written in any case: when marked lines are left out it is empty, unlike the
// "forward" member of a station, which is then missing.
void forwarding(const document& d) {
  json_writer& json = d.json;
  json.name("forwarding");
  json.open_array();
  if (!d.marked_left_out) {
    for (const forwarding_partner& partner : forwarding_partners(d.state)) {
      // `record` is followed without a test, so a partner must point to a user record that lasts
      // through the loop.
      const user_record& user = *partner.record;
      json.open_object(true);
      json.name("callsign");
      json.trimmed(user.callsign);
      json.member("port", user.port);
      json.member("sent", user.sent_count);
      json.member("sent_bytes", user.sent_bytes);
      json.member("received", user.received_count);
      json.member("received_bytes", user.received_bytes);
      json.member("duplicates", user.duplicates);
      json.member("rejected", user.rejected);
      json.member("held", user.held);
      json.member("bulletins", user.bulletins);
      json.member("privates", user.privates);
      json.member("acks", user.acks);
      json.member("connections", user.connections);
      json.member("connected_minutes", user.connect_minutes);
      // The estimate takes the bytes of both directions over the connected minutes of the record.
      // The session members below come from the partner's own sessions, so the two rates need not
      // agree.
      json.member("bps_estimate", bps_estimate(user.sent_bytes + user.received_bytes,
                                               user.connect_minutes));
      json.member("sessions", partner.sessions());
      json.member("session_seconds", partner.session_seconds());
      json.member("session_bytes", partner.session_bytes());
      int64_t hundredths = 0;
      // Called before the value is used, since it is this call that fills `hundredths`; false
      // gives null.
      const bool known = partner.bytes_per_second(hundredths);
      hundredths_or_null(json, "bytes_per_second", known, hundredths);
      json.close_object();
    }
  }
  json.close_array();
}

// Three lists under one object: the files, the download records with callsign and file, and the
// calls over the limit. They follow the order of their tables, with no sorting here. attempt_limit
// goes along so that the last list can be read without the configuration.
void downloads(const document& d) {
  const statistics_tables& tables = d.state.tables;
  json_writer& json = d.json;
  json.name("downloads");
  json.open_object();
  json.member("attempt_limit", d.state.config.attempt_limit);
  json.name("files");
  json.open_array();
  for (const file_record& file : tables.file_list) {
    json.open_object(true);
    json.name("file");
    json.trimmed(file.file_name);
    json.member("downloads", file.downloads);
    json.close_object();
  }
  json.close_array();
  json.name("stations");
  json.open_array();
  // An entry stands for a download record, not for a station: it pairs one callsign with one file.
  for (const download_record& download : tables.download_list) {
    json.open_object(true);
    json.name("callsign");
    json.trimmed(download.callsign);
    json.name("file");
    json.trimmed(download.file_name);
    json.member("downloads", download.downloads);
    json.close_object();
  }
  json.close_array();
  json.name("over_limit");
  json.open_array(true);
  // Empty entries of the table are passed over, as they would come out as "" in the list.
  for (const std::string& call : tables.over_limit_calls)
    if (!call.empty()) json.trimmed(call);
  json.close_array();
  json.close_object();
}

// The "pg" array, one line for each record in the order of the table; with no records it is
// written as [].
void programs(const document& d) {
  json_writer& json = d.json;
  json.name("pg");
  json.open_array();
  for (const pg_record& program : d.state.tables.pg_list) {
    json.open_object(true);
    json.name("program");
    json.trimmed(program.program);
    json.member("uses", program.uses);
    json.close_object();
  }
  json.close_array();
}

// Writes the days one by one and adds up their hours on the way, so that the "hours" object after
// them needs no second pass. Without any days the array is empty and the sums are still written,
// as zeros.
void diary(const document& d) {
  json_writer& json = d.json;
  // The braces set all three arrays to zero, which the additions below depend on.
  std::array<int32_t, diary_hours> connections{}, sent{}, received{};
  json.name("diary");
  json.open_object();
  json.name("days");
  json.open_array();
  for (const diary_day* day : diary_days(d.state.detail)) {
    json.open_object();
    json.member("month", day->month);
    json.member("day", day->day);
    hours(json, "connections", day->connections);
    hours(json, "forward_sent", day->forward_sent);
    hours(json, "forward_received", day->forward_received);
    json.member("connections_total", sum(day->connections));
    json.member("forward_sent_total", sum(day->forward_sent));
    json.member("forward_received_total", sum(day->forward_received));
    json.close_object();
    // Adds the day to the sums hour by hour. Days with 3 and 4 connections in the same hour give 7
    // in that place of "hours".
    for (std::size_t hour = 0; hour < diary_hours; ++hour) {
      connections[hour] += day->connections[hour];
      sent[hour] += day->forward_sent[hour];
      received[hour] += day->forward_received[hour];
    }
  }
  json.close_array();
  json.name("hours");
  json.open_object();
  hours(json, "connections", connections);
  hours(json, "forward_sent", sent);
  hours(json, "forward_received", received);
  json.close_object();
  json.close_object();
}

// Writes the rows as given, one line each. The order and the choice of weeks are the caller's.
void history(const document& d, const std::vector<history_row>& rows) {
  json_writer& json = d.json;
  json.name("history");
  json.open_array();
  for (const history_row& row : rows) {
    json.open_object(true);
    json.name("week");
    json.string(row.week);
    json.member("number", row.number);
    json.name("last_day");
    json.string(row.last_day);
    json.name("in_progress");
    json.boolean(row.in_progress);
    json.member("lines", row.lines);
    // The two lists are written alike, so one loop serves both. The pairs hold pointers, which
    // saves copying the lists; they form one braced list only because both lists have the same
    // type.
    for (const auto& [member, names] : {std::make_pair("files", &row.files),
                                        std::make_pair("unreadable", &row.unreadable)}) {
      json.name(member);
      json.open_array(true);
      for (const std::string& name : *names) json.string(name);
      json.close_array();
    }
    json.name("connections");
    // Needs no request for one line, since the row's object around it was opened with one.
    json.open_array();
    for (int64_t count : row.connections) json.number(count);
    json.close_array();
    json.member("stations", row.stations);
    json.member("new_stations", row.new_stations);
    json.member("messages_written", row.messages_written);
    json.member("messages_read", row.messages_read);
    json.member("messages_killed", row.messages_killed);
    json.member("forwarded_in", row.forwarded_in);
    json.member("forwarded_out", row.forwarded_out);
    json.member("downloads", row.downloads);
    json.member("uploads", row.uploads);
    json.close_object();
  }
  json.close_array();
}

// What the document takes, about: a few hundred bytes a station record and
// a line for each download record.
std::size_t document_size(const run_state& state) {
  // 1000 stations and 500 download records give 400000 + 40000 + 16384 = 456384 bytes. It is an
  // estimate and not a limit: it sets how much memory is reserved and whether sections go to
  // threads, and a document may well be larger.
  return 400 * state.tables.user_list.size() + 80 * state.tables.download_list.size() + 16384;
}

// The largest document whose sections are made at once: each of them is
// then held whole until its turn.
constexpr std::size_t largest_in_parts = 32u << 20;

// A section of the document made on a thread of its own, from where the
// writer stands when it is begun; put in place at its turn.
class section_part {
 public:
  // The writer copies the position of `at` on the calling thread, before the job starts, so the
  // job never touches `at`. The job keeps `this` and a reference to `state`: the object must stay
  // where it was built, and the state must last until the job has ended. From start() to finish()
  // the writer belongs to the job alone.
  section_part(const json_writer& at, const run_state& state, bool marked_left_out,
               void (*section)(const document&))
      : writer_(text_, at) {
    job_.start([this, &state, marked_left_out, section] {
      section(document{writer_, state, marked_left_out});
    });
  }
  // finish() has to come first, because append_part reads and clears the string that the job
  // fills. To be called once, when the writer has reached the section's place.
  void append_to(json_writer& json) {
    job_.finish();
    json.append_part(writer_);
  }

 private:
  // Declared before the writer, which holds a reference to it and flushes its buffer into it on
  // destruction; members are destroyed in reverse order, so the string is still there then.
  std::string text_;
  json_writer writer_;
  edge::background_job job_;  // last: it ends before what it fills goes
};

// Sets the order of the document's members. Whether sections are made on threads or in turn, the
// text has to come out the same, so both branches below must name the same sections in the same
// order.
void write_document(json_writer& json, const run_state& state, const week_data_options& options) {
  // Marked lines count as left out when they are not asked for and the configured prefix is the
  // byte 0xff. Worked out once here and handed to the parts, so that the sections agree.
  const document d{json, state, !options.show_marked && state.config.line_prefix == '\xff'};
  json.open_object();
  json.name("format");
  json.string(week_data_format);
  json.member("version", week_data_version);
  json.name("program");
  json.string(program_ident);
  json.name("bbs");
  json.string(state.config.bbs_callsign);
  period(d);
  json.name("marked_left_out");
  json.boolean(d.marked_left_out);
  totals(d);
  ports(d);
  connection_time_section(d);
  // The limit is 33554432 bytes by the estimate: without download records, 83845 stations still go
  // to threads and 83846 do not. Above it the sections follow one another, and with a drain no
  // whole section has to be held in memory.
  if (options.sections_on_threads && document_size(state) <= largest_in_parts) {
    // The three sections that take nearly all the time of a large week,
    // the two later ones begun where the stations begin: the writer stands
    // inside the document's object, which holds members already, so their
    // text is that of one after the other.
    section_part partners(json, state, d.marked_left_out, forwarding);
    // Both parts have to be built before stations() runs, as they copy the levels that it changes.
    // Starting `files` while `partners` is at work does no harm: that job writes to its own writer
    // and leaves `json` alone.
    section_part files(json, state, d.marked_left_out, downloads);
    // Made on this thread straight into the document, so with a drain its pieces go out while the
    // two jobs are working.
    stations(d);
    // Partners first, then files, as in the other branch. Which job ends first makes no difference
    // to the text.
    partners.append_to(json);
    files.append_to(json);
  } else {
    stations(d);
    forwarding(d);
    downloads(d);
  }
  programs(d);
  diary(d);
  // A ready history goes before a late one. The late one is called for only here, when the
  // sections before it have been written, which gives its maker until now to finish. With neither,
  // the document has no "history" member.
  if (options.history != nullptr)
    history(d, *options.history);
  else if (options.late_history)
    history(d, options.late_history());
  // Closing the outermost object adds the last line end and flushes the buffer, so the string is
  // complete from here on.
  json.close_object();
}

}  // namespace

// Reserves the estimated size so that the string seldom has to grow and be copied. Without a drain
// the whole document stays in `out`.
std::string week_data_json(const run_state& state, const week_data_options& options) {
  std::string out;
  out.reserve(document_size(state));
  json_writer json(out);
  write_document(json, state, options);
  return out;
}

// The drain is called between values, once `out` holds `piece` bytes or more. The end of the
// document is not handed to it: it is left in `out`, and the caller has to write it out after the
// call.
void write_week_data_json(const run_state& state, const week_data_options& options,
                          std::string& out, std::size_t piece,
                          const std::function<void(std::string&)>& drain) {
  json_writer json(out, piece, drain);
  write_document(json, state, options);
}

}  // namespace morvek
