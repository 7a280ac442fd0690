#include "page/html_page.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "detail/week_detail.h"
#include "detail/week_measures.h"
#include "edge/output_file.h"
#include "edge/text_format.h"
#include "edge/work_thread.h"
#include "errors.h"
#include "page/activity_charts.h"
#include "page/depth_sections.h"
#include "page/html_text.h"
#include "page/page_layout.h"
#include "page/page_numbers.h"
#include "page/page_tables.h"
#include "page/station_groups.h"
#include "report/attempts_section.h"
#include "report/download_section.h"
#include "report/port_section.h"
#include "report/report.h"
#include "tables/sort_keys.h"
#include "edge/prefetch.h"

namespace morvek {

using edge::appendf;
using edge::replace_file;
using edge::write_status;

namespace {

// --- The totals -----------------------------------------------------------

struct total_line {
  const char* label;
  int64_t count;
  bool has_bytes;
  int64_t bytes;
  bool marked;  // marked in the report
};

// The totals lines of the report, under the report's own conditions.
std::vector<total_line> total_lines(const run_state& state) {
  const activity_totals& t = state.totals;
  auto kind = [&t](char k) -> int64_t { return t.kind_count(k); };
  const bool marked = state.config.line_prefix == '\xff';
  std::vector<total_line> lines = {
      {"Partenze della BBS (reset)", t.resets, false, 0, false},
      {"Messaggi letti", kind('R'), false, 0, false},
      {"Messaggi scritti", kind('S'), true, t.written_total_bytes, false},
      {"Messaggi cancellati", kind('K') + kind('A'), false, 0, false},
  };
  auto add = [&lines](bool when, total_line line) {
    if (when) lines.push_back(line);
  };
  add(t.port_connections[0] > 0,
      {"Connessioni dalla tastiera", t.port_connections[0], false, 0, false});
  add(true, {"Connessioni in tutto", total_connections(t), false, 0, false});
  add(t.uploads_bin > 0, {"Upload ricevuti (binari)", t.uploads_bin, false, 0, false});
  add(t.uploads_txt > 0, {"Upload ricevuti (testo)", t.uploads_txt, false, 0, false});
  add(t.uploads_yapp > 0, {"Upload ricevuti (YAPP)", t.uploads_yapp, false, 0, false});
  add(t.uploads_modem != 0, {"Upload ricevuti (modem)", t.uploads_modem, false, 0, false});
  add(t.downloads_bin > 0, {"Download effettuati (binari)", t.downloads_bin, false, 0, false});
  add(t.downloads_txt > 0, {"Download effettuati (testo)", t.downloads_txt, false, 0, false});
  add(t.downloads_modem != 0,
      {"Download effettuati (modem)", t.downloads_modem, false, 0, false});
  add(t.downloads_yapp > 0, {"Download effettuati (YAPP)", t.downloads_yapp, false, 0, false});
  add(kind('J') != 0, {"Messaggi in remoto respinti (REJ)", kind('J'), false, 0, marked});
  add(kind('H') != 0, {"Messaggi in remoto trattenuti (HOLD)", kind('H'), false, 0, marked});
  add(kind('>') != 0, {"Messaggi inviati (PMS)", kind('>'), true, t.pms_out_bytes, false});
  add(kind('<') != 0, {"Messaggi ricevuti (PMS)", kind('<'), true, t.pms_in_bytes, false});
  add(kind('N') != 0, {"Messaggi doppi (forward)", kind('N'), false, 0, false});
  add(kind('F') != 0, {"Messaggi inviati (forward)", kind('F'), true, t.fwd_out_bytes, false});
  // Tested on W alone, as in the report.
  add(kind('W') != 0, {"Messaggi ricevuti (forward)", kind('W') + kind('X'), true,
                       t.fwd_in_bytes, false});
  return lines;
}

std::string totals_section(const run_state& state, bool show_marked) {
  std::string out = "<section id=\"totali\">\n<h2>Totali</h2>\n";
  const std::vector<total_line> lines = total_lines(state);
  page_table table(out, "t-totali", "I totali del periodo",
                   {{"Voce", "Voce"},
                    {"Numero", "N."},
                    {"Byte", "Byte", column_kind::bytes}},
                   lines.size(), false, false);
  for (const total_line& line : lines) {
    if (line.marked && !show_marked) continue;
    if (line.has_bytes)
      table.labelled_row(line.label, {line.count, line.bytes});
    else
      table.labelled_row(line.label, {line.count});
  }
  table.end();
  if (total_connections(state.totals) == 0)
    out += "<p class=\"note\">Nessuna connessione in questo periodo: nessuna stazione si è "
           "collegata alla BBS, e non ci sono porte, stazioni né grafici da mostrare.</p>\n";
  out += "</section>\n";
  return out;
}

// --- The sections of the ports ---------------------------------------------

using edge::prefetch;

// "nessuna" while no station reached 1, as the report's "???" says.
std::string holder_html(const station_maximum& maximum, const char* unit) {
  if (maximum.value < 1) return "nessuna";
  std::string out = html_name(maximum.holder) + " (" + number_text(maximum.value);
  if (unit != nullptr) out += std::string(" ") + unit;
  return out + ")";
}

// The section of a port, appended to `out`.
void port_section(std::string& out, const run_state& state, int port, const port_summary& summary,
                  bool show_forward, const station_detail_reader& detail) {
  const std::vector<user_record>& users = state.tables.user_list;
  const std::string name = port_name_html(state.config, port);
  const std::string id = "porta-" + std::to_string(port);
  out += "<section id=\"" + id + "\">\n<h2>Porta " + name + "</h2>\n";
  page_table list(out, "t-" + id, "Stazioni collegate alla porta " + name +
                                      ", in ordine di nominativo",
                  {{"Stazione", "Staz."},
                   {"Connessioni", "Cnx"},
                   {"Download YAPP", "YD"},
                   {"Upload YAPP", "YU"},
                   {"Minuti di connessione", "Min"}},
                  summary.listed.size(), true, true);
  // The records are read in callsign order, all over the table: the one
  // some rows ahead is asked for early.
  constexpr std::size_t ahead = 16;
  for (std::size_t k = 0; k < summary.listed.size(); ++k) {
    if (k + ahead < summary.listed.size()) {
      prefetch(&users[summary.listed[k + ahead]]);
      prefetch(reinterpret_cast<const char*>(&users[summary.listed[k + ahead]]) + 64);
    }
    const user_record& user = users[summary.listed[k]];
    list.row(user.callsign,
             {user.connections, user.yapp_downloads, user.yapp_uploads, user.connect_minutes});
  }
  list.end();
  out += "<ul class=\"summary\">\n";
  summary_item(out, "Connessioni",
               number_text(state.totals.port_connections[static_cast<std::size_t>(port)]));
  summary_item(out, "Upload YAPP", number_text(summary.upload_sum));
  summary_item(out, "Download YAPP", number_text(summary.download_sum));
  summary_item(out, "Stazioni", number_text(summary.stations()));
  summary_item(out, "Più connessioni", holder_html(summary.most_connections, nullptr));
  summary_item(out, "Più upload", holder_html(summary.most_uploads, "file"));
  summary_item(out, "Più download", holder_html(summary.most_downloads, "file"));
  summary_item(out, "Velocità di forward stimata", number_text(summary.bps) + " bps");
  out += "</ul>\n";

  if (show_forward && !summary.forward.empty()) {
    out += "<h3>Statistica forward della porta " + name + "</h3>\n";
    page_table forward(out, "t-" + id + "-fwd",
                       "Stazioni in forward sulla porta " + name + ", in ordine di nominativo",
                       {{"Stazione", "Staz."},
                        {"Inviati a", "Inv"},
                        {"Byte inviati", "B.inv", column_kind::bytes},
                        {"Doppi", "Dop"},
                        {"Respinti (REJ)", "Rej"},
                        {"Trattenuti (HOLD)", "Hold"},
                        {"Ricevuti da", "Ric"},
                        {"Byte ricevuti", "B.ric", column_kind::bytes},
                        {"Bollettini", "Boll"},
                        {"Privati", "Priv"},
                        {"Conferme (ACK)", "Ack"},
                        {"Minuti di connessione", "Min"},
                        {"Connessioni", "Cnx"},
                        {"Bps teorici", "Bps"},
                        {"Sessioni di forward", "Sess"},
                        {"Durata delle sessioni", "Sec", column_kind::duration},
                        {"Byte al secondo delle sessioni", "B/s", column_kind::hundredths}},
                       summary.forward.size(), true, true);
    for (std::size_t k = 0; k < summary.forward.size(); ++k) {
      if (k + ahead < summary.forward.size()) {
        prefetch(&users[summary.forward[k + ahead]]);
        prefetch(reinterpret_cast<const char*>(&users[summary.forward[k + ahead]]) + 64);
      }
      const std::size_t position = summary.forward[k];
      const user_record& user = users[position];
      const forwarding_partner partner{&user, detail.sessions(position)};
      int64_t speed = unknown_value;
      partner.bytes_per_second(speed);
      forward.row(user.callsign,
                  {user.sent_count, user.sent_bytes, user.duplicates, user.rejected, user.held,
                   user.received_count, user.received_bytes, user.bulletins, user.privates,
                   user.acks, user.connect_minutes, user.connections,
                   bps_estimate(user.sent_bytes + user.received_bytes, user.connect_minutes),
                   partner.sessions(), partner.session_seconds(), speed});
    }
    forward.end();
  }
  out += "</section>\n";
}

// --- Downloads, PG programs and the stations over the attempt limit --------

std::string times(int64_t count) {
  return number_text(count) + (count == 1 ? " volta" : " volte");
}

std::string download_section(const statistics_tables& tables, const counted_walk& walk) {
  std::string out = "<section id=\"prelievi\">\n<h2>File prelevati</h2>\n";
  page_table table(out, "t-prelievi", "I file prelevati, in ordine di nome",
                   {{"Nome del file", "File"}, {"Prelievi", "Prel"}}, walk.order.size(), true,
                   false);
  for (std::size_t index : walk.order)
    table.row(tables.file_list[index].file_name, {tables.file_list[index].downloads});
  table.end();
  out += "<ul class=\"summary\">\n";
  summary_item(out, "File diversi", number_text(static_cast<int64_t>(walk.order.size())));
  summary_item(out, "Il più prelevato", html_name(walk.holder) + " (" + times(walk.most) + ")");
  out += "</ul>\n</section>\n";
  return out;
}

std::string pg_section(const statistics_tables& tables, const counted_walk& walk) {
  std::string out = "<section id=\"pg\">\n<h2>Programmi PG</h2>\n";
  page_table table(out, "t-pg", "I programmi PG usati, in ordine di nome",
                   {{"Programma", "PG"}, {"Usi", "Usi"}}, walk.order.size(), true, false);
  for (std::size_t index : walk.order)
    table.row(tables.pg_list[index].program, {tables.pg_list[index].uses});
  table.end();
  out += "<ul class=\"summary\">\n";
  summary_item(out, "Il più richiesto", html_name(walk.holder) + " (" + times(walk.most) + ")");
  out += "</ul>\n</section>\n";
  return out;
}

// One row for each station over the limit, its files in one cell: a
// station may have downloaded hundreds.
std::string attempts_section(const run_state& state) {
  struct listed_station {
    std::string call_html, files_html;
    int64_t files = 0, attempts = 0;
  };
  // As in the report: no empty slot, no excluded call, no station without
  // downloads. The downloads of the few stations over the limit are found
  // in one walk of their list, as the report finds them, with no index of
  // every station: a port of half a million stations took a tenth of the
  // page's time to make one.
  std::vector<std::string_view> calls;
  for (const std::string& slot : state.tables.over_limit_calls) {
    const std::string_view call = c_text(slot);
    if (call.empty() || is_excluded_call(state.config, call)) continue;
    calls.push_back(call);
  }
  const std::vector<download_record>& download_list = state.tables.download_list;
  std::vector<listed_station> listed;
  for (const std::vector<std::size_t>& downloads : downloads_of_calls(state.tables, calls)) {
    if (downloads.empty()) continue;
    listed_station station;
    station.call_html = html_name(download_list[downloads.front()].callsign);
    for (const std::size_t position : downloads) {
      const download_record* download = &download_list[position];
      if (!station.files_html.empty()) station.files_html += ", ";
      append_html_name(station.files_html, download->file_name);
      station.files_html += "\xc2\xa0(";  // a no-break space: the count stays with its file
      append_number(station.files_html, download->downloads);
      station.files_html += ')';
      ++station.files;
      station.attempts += download->downloads;
    }
    listed.push_back(std::move(station));
  }
  if (listed.empty()) return {};
  std::string out;
  appendf(out,
          "<section id=\"tentativi\">\n<h2>Stazioni oltre il limite di %d tentativi di "
          "download</h2>\n",
          state.config.attempt_limit);
  page_table table(out, "t-tentativi",
                   "Le stazioni nell'ordine in cui hanno superato il limite, con i file "
                   "prelevati e i tentativi di ciascuno",
                   {{"Stazione", "Staz."},
                    {"File prelevati", "File"},
                    {"Tentativi di download", "Tent"},
                    {"I file (tentativi)", "File", column_kind::text}},
                   listed.size(), true, true);
  for (const listed_station& station : listed)
    table.labelled_row(station.call_html, {station.files, station.attempts}, station.files_html);
  table.end();
  out += "</section>\n";
  return out;
}

}  // namespace

namespace {

// The page as one text, or, with `spill`, the page less the runs of its
// body handed to `spill` as they were finished: those go, in their order,
// at `body_at` of `text`, after the list of the sections (from contents_at
// to body_at). With `ahead` too, the first run is preceded by a call of
// `ahead` with the page's head (the text before the list) and the list as
// it is expected to come out, so that the page can be written out as it is
// made; the list that came out is in `text` all the same.
struct page_parts {
  std::string text;
  std::size_t contents_at = 0;
  std::size_t body_at = 0;
};

using page_head_writer = std::function<void(std::string_view head, const std::string& contents)>;

// Whether the section of the stations over the attempt limit may list any:
// a slot in use whose callsign is not excluded. It lists none when none of
// those downloaded a file, which is known only from the station index,
// made at the very end; the page's writer then finds the list of the
// sections it expected wrong, and makes the page again.
bool may_list_attempts(const run_state& state) {
  for (const std::string& slot : state.tables.over_limit_calls) {
    const std::string_view call = c_text(slot);
    if (!call.empty() && !is_excluded_call(state.config, call)) return true;
  }
  return false;
}

page_parts make_activity_page(const run_state& state, bool show_marked,
                              const std::string& history_link,
                              const std::function<void(std::string_view)>* spill,
                              const page_head_writer* ahead = nullptr) {
  const settings& config = state.config;
  const statistics_tables& tables = state.tables;
  const bool show_forward = show_marked || config.line_prefix != '\xff';
  // The ports' summaries of the run, when it made them for the report and
  // the page, else the page's own, which it lets go of once read.
  port_pages own;
  if (!state.port_summaries) own = summarize_ports(state);
  const port_pages& ports = state.port_summaries ? *state.port_summaries : own;
  // The sections of the end, under the report's conditions.
  const bool with_files = state.totals.downloads_yapp > 0 && !tables.file_list.empty();
  const bool with_programs = tables.pg_count > 0 && !tables.pg_list.empty();
  const counted_walk files = with_files ? file_walk(tables) : counted_walk{};
  const counted_walk programs = with_programs ? pg_walk(tables) : counted_walk{};
  // The stations of the port lists by callsign, once for the charts and
  // the commands.
  record_positions listed = listed_records(ports);
  callsign_groups groups;
  const bool grouped = group_by_callsign(tables.user_list, listed, groups);
  // The connection time needs the list too; the groups hold what the rest
  // needs of it.
  const std::string connection_time = connection_time_section(state, ports, listed);
  if (grouped) record_positions().swap(listed);
  const station_detail_reader detail(state.detail, tables);
  // The working tables of the summaries are gone.
  release_free_memory(tables);

  // The page is made in one piece of text, each section written into it
  // as it is made, and the list of the sections, known once they are all
  // made, put in front of them: a page of half a million stations is not
  // held twice. Room for about a line of each port list and of the
  // commands for every record; what is not written takes no memory.
  const std::string heading = "Rapporto " + html_text(state.options.period_word) +
                              " di attività di " + html_text(config.bbs_callsign) + " Packet BBS";
  std::string out;
  const std::size_t room = 160 * tables.user_list.size() + 65536;
  out.reserve(room);
  open_page(out, heading);
  page_header(out, heading, period_html(state, " al "));
  if (!history_link.empty())
    out += "<p class=\"links\"><a href=\"" + history_link + "\">Lo storico delle settimane</a></p>\n";
  const std::size_t contents_at = out.size();

  page_sections sections;
  // The labels of the sections after the ports, which the list expected
  // before them (expected_contents) names too.
  static constexpr const char* partners_label = "Partner di forward";
  static constexpr const char* commands_label = "Comandi";
  static constexpr const char* files_label = "File prelevati";
  static constexpr const char* programs_label = "Programmi PG";
  static constexpr const char* attempts_label = "Tentativi di download";
  // The list of the sections as it will be, from those made so far and
  // what is known of the others: whether they write anything is known
  // beforehand, but for the stations over the attempt limit
  // (may_list_attempts).
  const auto expected_contents = [&]() {
    page_sections expected = sections;
    if (show_forward) {
      bool partners = false;
      for (int port = 1; port < port_count; ++port)
        partners = partners || (ports.shown[static_cast<std::size_t>(port)] &&
                                !ports.summaries[static_cast<std::size_t>(port)].forward.empty());
      expected.add_written("partner", partners_label, partners);
    }
    expected.add_written("comandi", commands_label,
                         grouped ? !groups.members.empty() : !listed.empty());
    expected.add_written("prelievi", files_label, with_files);
    expected.add_written("pg", programs_label, with_programs);
    expected.add_written("tentativi", attempts_label, may_list_attempts(state));
    return expected.contents() + "<main>\n";
  };

  // A finished run of the body handed on: the list of the sections goes
  // in front of it, at contents_at, once they are all made. The room it
  // took is handed back and taken anew: what was written in it would stay
  // in memory otherwise.
  bool head_given = false;
  const auto spill_body = [&]() {
    if (spill == nullptr || out.size() == contents_at) return;
    if (ahead != nullptr && !head_given) {
      (*ahead)(std::string_view(out).substr(0, contents_at), expected_contents());
      head_given = true;
    }
    (*spill)(std::string_view(out).substr(contents_at));
    out.resize(contents_at);
    out.shrink_to_fit();
    out.reserve(room);
  };
  auto add = [&out, &sections](const char* id, const std::string& label_html,
                               const std::string& html) {
    out += html;
    sections.add_written(id, label_html, !html.empty());
  };
  add("totali", "Totali", totals_section(state, show_marked));
  // The charts, the diary and the forwarding partners are made on a thread
  // beside the port lists, which come after the first two: on a port of
  // half a million stations the lists took a third of the page's time, and
  // those sections half as much again. They read only what the lists do
  // not change; the lists then move behind them, in the room reserved.
  std::string charts, diary, partners;
  edge::background_job beside;
  beside.start([&] {
    charts = charts_section(state, ports, show_forward, with_files ? &files : nullptr,
                            grouped ? &groups : nullptr);
    diary = diary_section(state);
    if (show_forward) partners = partners_section(state, ports);
  });
  const std::size_t lists_at = out.size();
  std::array<bool, port_count> port_written{};
  for (int port = 1; port < port_count; ++port) {
    if (!ports.shown[static_cast<std::size_t>(port)]) continue;
    const std::size_t before = out.size();
    port_section(out, state, port, ports.summaries[static_cast<std::size_t>(port)], show_forward,
                 detail);
    port_written[static_cast<std::size_t>(port)] = out.size() > before;
  }
  beside.finish();
  out.insert(lists_at, charts + diary + connection_time);
  sections.add_written("grafici", "Grafici", !charts.empty());
  sections.add_written("diario", "Diario", !diary.empty());
  sections.add_written("tempi", "Tempo di connessione", !connection_time.empty());
  std::string().swap(charts);
  std::string().swap(diary);
  for (int port = 1; port < port_count; ++port)
    if (ports.shown[static_cast<std::size_t>(port)])
      sections.add_written(("porta-" + std::to_string(port)).c_str(),
                           port_name_html(config, port),
                           port_written[static_cast<std::size_t>(port)]);
  // What follows needs the lists' records no more (the commands have
  // theirs in the groups, or in `listed`).
  for (port_summary& summary : own.summaries) record_positions().swap(summary.listed);
  spill_body();
  release_free_memory(tables);  // those of the charts, the connection time and the lists
  if (show_forward) add("partner", partners_label, partners);
  std::string().swap(partners);
  {
    const std::size_t before = out.size();
    append_commands_section(out, state, listed, grouped ? &groups : nullptr, show_forward);
    sections.add_written("comandi", commands_label, out.size() > before);
  }
  if (with_files) add("prelievi", files_label, download_section(tables, files));
  if (with_programs) add("pg", programs_label, pg_section(tables, programs));
  spill_body();
  add("tentativi", attempts_label, attempts_section(state));

  const std::string contents = sections.contents() + "<main>\n";
  out.insert(contents_at, contents);
  out += "</main>\n";
  close_page(out, true);
  return {std::move(out), contents_at, contents_at + contents.size()};
}

// The page into `file`, created already, with the finished runs of the big
// sections held in a scratch file (in memory when there is none) until the
// list of the sections is known; completed, not committed.
void write_through_scratch(edge::output_file& file, const std::string& path,
                           const run_state& state, bool show_marked,
                           const std::string& history_link) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> scratch(std::tmpfile(), &std::fclose);
  std::string kept;
  bool scratch_failed = !scratch;
  const std::function<void(std::string_view)> spill = [&](std::string_view text) {
    if (!scratch_failed && std::fwrite(text.data(), 1, text.size(), scratch.get()) == text.size())
      return;
    scratch_failed = true;
    kept.append(text);
  };
  const page_parts page = make_activity_page(state, show_marked, history_link, &spill);
  file.write(page.text.data(), page.body_at);
  if (scratch && std::ftell(scratch.get()) > 0) {
    // What went to the scratch file before a failure to write it, if any.
    if (std::fflush(scratch.get()) != 0 || std::fseek(scratch.get(), 0, SEEK_SET) != 0)
      throw fatal_error(write_error_message(path), "the page's scratch file cannot be read");
    std::vector<char> piece(256 * 1024);
    std::size_t got;
    while ((got = std::fread(piece.data(), 1, piece.size(), scratch.get())) > 0)
      file.write(piece.data(), got);
    if (std::ferror(scratch.get()))
      throw fatal_error(write_error_message(path), "the page's scratch file cannot be read");
  }
  file.write(kept.data(), kept.size());
  file.write(page.text.data() + page.body_at, page.text.size() - page.body_at);
  if (!file.complete()) throw fatal_error(write_error_message(path), file.failure());
}

}  // namespace

std::string activity_page(const run_state& state, bool show_marked,
                          const std::string& history_link) {
  return make_activity_page(state, show_marked, history_link, nullptr).text;
}

void write_activity_page(const std::string& path, const run_state& state, bool show_marked,
                         const std::string& history_link) {
  edge::output_file file(0);
  make_activity_page_file(file, path, state, show_marked, history_link);
  if (!file.commit()) throw fatal_error(write_error_message(path), file.failure());
}

void make_activity_page_file(edge::output_file& file, const std::string& path,
                             const run_state& state, bool show_marked,
                             const std::string& history_link) {
  if (!file.create(path)) throw fatal_error(write_error_message(path), file.failure());
  // A device or pipe is written in place: what went to it cannot be taken
  // back, so it gets the page through the scratch file at once.
  if (!file.in_place()) {
    // The page straight into its file as it is made, the list of the
    // sections written before the big sections as it is expected to come
    // out (make_activity_page). Through a scratch file the big sections
    // were written twice more and read back once, about a tenth of the time
    // of a port of half a million stations.
    std::string expected;
    bool head_written = false;
    const page_head_writer ahead = [&](std::string_view head, const std::string& contents) {
      file.write(head.data(), head.size());
      file.write(contents.data(), contents.size());
      expected = contents;
      head_written = true;
    };
    const std::function<void(std::string_view)> spill = [&file](std::string_view text) {
      file.write(text.data(), text.size());
    };
    const page_parts page =
        make_activity_page(state, show_marked, history_link, &spill, &ahead);
    const bool as_expected =
        !head_written ||
        page.text.compare(page.contents_at, page.body_at - page.contents_at, expected) == 0;
    if (as_expected) {
      const std::size_t from = head_written ? page.body_at : 0;
      file.write(page.text.data() + from, page.text.size() - from);
      if (!file.complete()) throw fatal_error(write_error_message(path), file.failure());
      return;
    }
    // The list came out otherwise: the temporary file goes, and the page is
    // made again.
    file.drop();
    if (!file.create(path)) throw fatal_error(write_error_message(path), file.failure());
  }
  write_through_scratch(file, path, state, show_marked, history_link);
}

void write_page(const std::string& path, std::string_view page) {
  std::string failure;
  if (replace_file(path, page, &failure) != write_status::ok)
    throw fatal_error(write_error_message(path), failure);
}

}  // namespace morvek
