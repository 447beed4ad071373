// Readers of the reference outputs in tests/hf/cases: the path dumps (one
// record per hour with its modes and control points) and the CSV reports.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hf_test {

// Parses printed text reports into plain structs and number rows that tests compare with computed
// values. Lines are recognised by fixed fragments of their text, and the number is taken from
// behind an equals sign, a parenthesis or a comma. The dump reader keeps track of the block it is
// in, since the meaning of a line depends on the heading above it; the CSV reader only tracks
// whether it is between markers. A file that cannot be opened yields an empty result, so callers
// have to check for that.
inline std::string case_file(const std::string& name) { return std::string(HF_CASES_DIR) + "/" + name; }

struct dump_mode {
  bool e = false;
  int hops = 0;
  double bmuf = 0, basic_loss = 0, field = 0, power = 0, elevation = 0;
  std::map<std::string, double> printed;  // every "label = value" line of the mode, by its label
};

struct dump_point {
  std::string name;
  double lat = 0, lon = 0, distance = 0, dip100 = 0, fh100 = 0, fh300 = 0, m3000 = 0, foe = 0, fof2 = 0,
         chi = 0;
};

struct dump_hour {
  int label = 0;
  double distance = 0, dmax = 0, es = 0, pr = 0, snr = 0;
  double fa_a = 0, du_a = 0, dl_a = 0, fa_m = 0, fa_g = 0, fa_t = 0, du_t = 0, dl_t = 0;
  std::vector<dump_mode> modes;
  std::vector<dump_point> points;
  std::map<std::string, double> printed;  // every "label = value" line of the path, by its label
};

// The label of a "label = value" line, without its surrounding blanks.
inline std::string label_of(const std::string& line) {
  const std::size_t b = line.find_first_not_of(" \t");
  std::size_t e = line.find('=');
  while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
  return line.substr(b, e - b);
}

// strtod skips leading blanks and stops at the first character that is not part of the number, so
// a unit after it does no harm: "dmax     = 4000.0 km" gives 4000. Without an equals sign find
// returns npos, npos + 1 wraps to 0, and parsing starts at the beginning of the line.
inline double after_equals(const std::string& line) {
  return std::strtod(line.c_str() + line.find('=') + 1, nullptr);
}
// Works like after_equals, for lines that repeat a value in brackets: "x (40.5)" gives 40.5.
inline double in_parentheses(const std::string& line) {
  return std::strtod(line.c_str() + line.find('(') + 1, nullptr);
}
inline bool has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

inline std::vector<dump_hour> read_dump(const std::string& name) {
  std::ifstream in(case_file(name));
  std::vector<dump_hour> hours;
  std::string line;
  enum { top, mode, point } where = top;
  while (std::getline(in, line)) {
    if (has(line, "Hour  = ")) {
      hours.emplace_back();
      hours.back().label = static_cast<int>(after_equals(line));
      where = top;
      continue;
    }
    if (hours.empty()) continue;
    dump_hour& h = hours.back();
    if (has(line, "F2 Mode ") || has(line, " E Mode ")) {
      dump_mode m;
      m.e = !has(line, "F2 Mode");
      m.hops = std::atoi(line.c_str() + line.find("Mode ") + 5);
      h.modes.push_back(m);
      where = mode;
    } else if (has(line, "Control Point   -")) {
      dump_point p;
      std::istringstream s(line.substr(line.find('-') + 1));
      std::string word;
      while (s >> word && word != "*") p.name += word;
      h.points.push_back(p);
      where = point;
    } else if (where == top) {
      if (has(line, "=")) h.printed.emplace(label_of(line), after_equals(line));
      if (has(line, "\tdistance =")) h.distance = after_equals(line);
      else if (has(line, "dmax     =")) h.dmax = after_equals(line);
      else if (has(line, "Field Strength (7000 km > D)")) h.es = after_equals(line);
      else if (has(line, "Median Rx power")) h.pr = after_equals(line);
      else if (has(line, "Monthly median resultant signal-to-noise")) h.snr = after_equals(line);
      else if (has(line, "Atmospheric noise upper decile")) h.du_a = after_equals(line);
      else if (has(line, "Atmospheric noise lower decile")) h.dl_a = after_equals(line);
      else if (has(line, "Atmospheric noise      ")) h.fa_a = after_equals(line);
      else if (has(line, "Man made noise      ")) h.fa_m = after_equals(line);
      else if (has(line, "Galactic noise      ")) h.fa_g = after_equals(line);
      else if (has(line, "Total noise upper decile")) h.du_t = after_equals(line);
      else if (has(line, "Total noise lower decile")) h.dl_t = after_equals(line);
      else if (has(line, "Total noise      ")) h.fa_t = after_equals(line);
    } else if (where == mode) {
      dump_mode& m = h.modes.back();
      if (has(line, "=")) m.printed.emplace(label_of(line), after_equals(line));
      if (has(line, "basic MUF  =")) m.bmuf = after_equals(line);
      else if (has(line, "Basic Loss (< 7000 km)")) m.basic_loss = after_equals(line);
      else if (has(line, "Median Field Strength")) m.field = after_equals(line);
      else if (has(line, "Receiver Power")) m.power = after_equals(line);
      else if (has(line, "Elevation angle")) m.elevation = after_equals(line);
    } else {
      dump_point& p = h.points.back();
      if (has(line, "Latitude")) p.lat = in_parentheses(line);
      else if (has(line, "Longitude")) p.lon = in_parentheses(line);
      else if (has(line, "distance =")) p.distance = after_equals(line);
      else if (has(line, "Magnetic dip (100 km)")) p.dip100 = after_equals(line);
      else if (has(line, "Gyrofrequency (100 km)")) p.fh100 = after_equals(line);
      else if (has(line, "Gyrofrequency (300 km)")) p.fh300 = after_equals(line);
      else if (has(line, "M(3000)F2")) p.m3000 = after_equals(line);
      else if (has(line, "foE ")) p.foe = after_equals(line);
      else if (has(line, "foF2 ")) p.fof2 = after_equals(line);
      else if (has(line, "solar zenith angle")) p.chi = after_equals(line);
    }
  }
  return hours;
}

// The numeric rows of a CSV report (between the "Calculated Parameters"
// markers); text fields (the mode name) read as 0.
inline std::vector<std::vector<double>> read_report(const std::string& name) {
  std::ifstream in(case_file(name));
  std::vector<std::vector<double>> rows;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (has(line, "Calculated Parameters")) {
      // Both markers contain the same phrase; the one with "End" closes the section, the other
      // opens it.
      inside = !has(line, "End");
      continue;
    }
    // Lines without a comma, such as blank ones, are no data rows.
    if (!inside || line.find(',') == std::string::npos) continue;
    // Each field gives one number, an empty one between commas included, so indices such as r[15]
    // keep matching the report's columns.
    std::vector<double> row;
    std::istringstream s(line);
    std::string field;
    while (std::getline(s, field, ',')) row.push_back(std::strtod(field.c_str(), nullptr));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace hf_test
