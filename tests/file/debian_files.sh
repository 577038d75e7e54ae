#!/usr/bin/env bash
# Imports tabular files that Debian installs, as a user would bring them in:
# the zone table and the country codes of tzdata as TSV, /etc/services turned
# into CSV, comment lines left out and a header row put first. Each is
# opened in dbms and saved again there, and the CSV export of what dbms
# saved must give the imported rows back. A file that is missing is skipped.
# Usage: debian_files.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
dbms=$(realpath "$2")
cd "$work" || exit 1
done_any=0

# csv_of TSV_FILE: the rows as CSV with blanks written as _, as the export must give them.
csv_of() {
  awk -F'\t' '{
    line = ""
    for (i = 1; i <= NF; i++) {
      v = $i; gsub(/ /, "_", v)
      if (v ~ /[,"]/) { gsub(/"/, "\"\"", v); v = "\"" v "\"" }
      line = line (i > 1 ? "," : "") v
    }
    print line
  }' "$1"
}

# check NAME TSV_FILE IMPORT_OPTIONS...: imports, opens in dbms, saves, exports, compares.
check() {
  local name=$1 tsv=$2
  shift 2
  "$file" import "$@" "$tsv" "$name" 2>import.err || fail "import of $name refused: $(cat import.err)"
  printf 'OPEN %s ;\nSAVE %s_again ;\n' "$name" "$name" | "$dbms" >"$name.dbms.out" ||
    fail "dbms ended with status $? opening $name"
  if grep -nE 'Syntax error|Not a valid|ERROR!|FAILURE|Failure|Incorrect|Too many' "$name.dbms.out" >errors; then
    fail "dbms answers a line of $name.txt with an error: $(head -3 errors)"
  fi
  "$file" show --format csv "${name}_again" | tr -d '\r' >"$name.export.csv" || fail "show of ${name}_again failed"
  csv_of "$tsv" >"$name.expected.csv"
  cmp -s "$name.expected.csv" "$name.export.csv" ||
    fail "the export of $name differs from the imported rows:"$'\n'"$(diff "$name.expected.csv" "$name.export.csv" | head)"
  echo "$name: $(($(wc -l <"$tsv") - 1)) rows imported, opened and saved by dbms, exported unchanged"
  done_any=1
}

zones=/usr/share/zoneinfo/zone1970.tab
if [[ -f $zones ]]; then
  # Rows without the comment field get an empty one.
  { printf 'codes\tcoordinates\tTZ\tcomments\n'
    awk -F'\t' 'BEGIN { OFS = "\t" } !/^#/ { if (NF == 3) $4 = ""; print }' "$zones"; } >zones.tsv
  check zones zones.tsv --tsv --blank-as _ --key TZ
  "$file" list zones | grep -qx '  coordinates VARCHAR(15)' || fail "coordinates are not VARCHAR(15): $("$file" list zones)"
else
  echo "SKIPPED $zones: not installed (Debian package tzdata)"
fi

countries=/usr/share/zoneinfo/iso3166.tab
if [[ -f $countries ]]; then
  { printf 'code\tcountry\n'; grep -v '^#' "$countries"; } >countries.tsv
  check countries countries.tsv --tsv --blank-as _ --key code
else
  echo "SKIPPED $countries: not installed (Debian package tzdata)"
fi

services=/etc/services
if [[ -f $services ]]; then
  # name, port and protocol, and the aliases joined by blanks, as TSV first.
  { printf 'name\tport\tprotocol\taliases\n'
    awk '{ sub(/#.*/, "") } NF >= 2 {
      split($2, pp, "/"); aliases = ""
      for (i = 3; i <= NF; i++) aliases = aliases (i > 3 ? " " : "") $i
      printf "%s\t%s\t%s\t%s\n", $1, pp[1], pp[2], aliases
    }' "$services"; } >services.tsv
  # Given to import as CSV, as a spreadsheet would write it.
  tr '\t' ',' <services.tsv >services.csv
  check services services.tsv --tsv --blank-as _
  "$file" import --blank-as _ --force services.csv services_csv 2>import.err || fail "CSV import: $(cat import.err)"
  cmp -s <("$file" show --format csv services) <("$file" show --format csv services_csv) ||
    fail "the CSV and the TSV import of /etc/services differ"
  "$file" list services | grep -qx '  port INTEGER' || fail "port is not INTEGER: $("$file" list services)"
else
  echo "SKIPPED $services: not installed (Debian package netbase)"
fi
((done_any)) || skip "none of the files is installed"
