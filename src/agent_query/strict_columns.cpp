/*
 * Turns the gathered names into a row table's columns: each name keeps its byte-order place,
 * sensitive names get kNoColumn, the rest take consecutive column numbers, and the header joins
 * only the printed names.
 */
#include "agent_query/strict_columns.h"

#include "agent_query/strict_output.h"

namespace quellmarch {

StrictColumns strictColumnsOf(const StrictNameSet& names) {
  StrictColumns columns;
  columns.names.assign(names.begin(), names.end());
  for (const std::string& name : columns.names) {
    // For example, names {"a", "api_key", "b"} give columnOf {0, kNoColumn, 1} and columnCount 2.
    columns.columnOf.push_back(isStrictSensitiveColumn(name) ? StrictColumns::kNoColumn : columns.columnCount++);
  }
  return columns;
}

std::string strictHeaderText(const StrictColumns& columns) {
  std::string header;
  bool first = true;
  for (std::size_t i = 0; i < columns.names.size(); ++i) {
    if (columns.columnOf[i] == StrictColumns::kNoColumn) continue;
    // The tab comes before each printed name but the first, so skipped names leave no empty field.
    if (!first) header.push_back('\t');
    first = false;
    appendStrictFlatString(header, columns.names[i]);
  }
  return header;
}

}  // namespace quellmarch
