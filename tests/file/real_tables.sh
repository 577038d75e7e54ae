#!/usr/bin/env bash
# The tables this machine has, imported with options alone: each must open in
# dbms without a message, and its CSV export, with --map read back, must hold
# exactly the rows that Python's csv module reads from the source (dpkg's
# status, which is no CSV, is read by a few lines of Python). A table that is
# not installed is skipped.
# Usage: real_tables.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
dbms=$(realpath "$2")
cd "$work" || exit 1
command -v python3 >/dev/null || skip "python3 is not installed"
done_any=0

# What Python reads from SOURCE as KIND, against what it reads from EXPORT.
cat >compare.py <<'PY'
import csv, sys
kind, source, export, width = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
header = sys.argv[5].split(",") if len(sys.argv) > 5 else None

def tab_rows(collapse=False):
    with open(source, newline="", encoding="utf-8") as f:
        for row in csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE):
            if not row or row[0].startswith("#"):
                continue
            yield [v for v in row if v] if collapse else row

def stanzas():
    names, records, record, last = [], [], None, None
    with open(source, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if not line.strip():
                record = None
                continue
            if line[0] in " \t":
                record[last] += "\n" + line
                continue
            name, value = line.split(":", 1)
            if record is None:
                record = {}
                records.append(record)
            if name not in names:
                names.append(name)
            record[name] = value.lstrip(" \t")
            last = name
    yield names
    for r in records:
        yield [r.get(n, "") for n in names]

if kind == "tab":
    rows = [header] + list(tab_rows())
elif kind == "free":
    rows = [header] + list(tab_rows(collapse=True))
elif kind == "csv":
    with open(source, newline="", encoding="utf-8") as f:
        rows = [r for r in csv.reader(f) if r]
else:
    rows = list(stanzas())
rows = [r + [""] * (width - len(r)) for r in rows]
with open(export, newline="", encoding="utf-8") as f:
    exported = list(csv.reader(f))
if exported != rows:
    for i, (a, b) in enumerate(zip(rows, exported)):
        if a != b:
            sys.exit(f"row {i} differs: source {a!r}, export {b!r}")
    sys.exit(f"{len(rows)} rows in the source, {len(exported)} in the export")
print(f"{len(rows) - 1} rows")
PY

# check NAME KIND SOURCE WIDTH HEADER MAP IMPORT_OPTIONS...
check() {
  local name=$1 kind=$2 source=$3 width=$4 header=$5 map=$6
  shift 6
  if [[ ! -f $source ]]; then
    echo "SKIPPED $source: not installed"
    return
  fi
  "$file" import --map "$map" "$@" "$source" "$name" 2>import.err ||
    fail "import of $source refused: $(cat import.err)"
  printf 'OPEN %s ;\nSHOW %s ;\n' "$name" "$name" | "$dbms" >"$name.dbms.out" 2>&1 ||
    fail "dbms ended with status $? opening $name"
  if grep -nE 'Syntax error|Not a valid|ERROR!|FAILURE|Failure|Incorrect|Too many' "$name.dbms.out" >errors; then
    fail "dbms answers a line of $name.txt with an error: $(head -3 errors)"
  fi
  "$file" show --format csv --map "$map" "$name" >"$name.csv" || fail "show of $name failed"
  local rows
  rows=$(python3 compare.py "$kind" "$source" "$name.csv" "$width" ${header:+"$header"}) ||
    fail "the export of $source differs from what Python reads from it: $rows"
  echo "$source: $rows imported with options alone; the export gives them back"
  done_any=1
}

zones_header=codes,coordinates,TZ,comments
check zones tab /usr/share/zoneinfo/zone1970.tab 4 "$zones_header" 'blank=~' \
  --tsv --comment '#' --header "$zones_header" --pad --key TZ
check countries tab /usr/share/zoneinfo/iso3166.tab 2 code,country 'blank=~' \
  --tsv --comment '#' --header code,country --key code
services_header=name,port,aliases,comment
check services free /etc/services 4 "$services_header" 'blank=~' \
  --delimiter '\t' --collapse --comment '#' --header "$services_header" --pad
check debian csv /usr/share/distro-info/debian.csv 8 "" 'blank=~' --pad --key series
check status stanzas /var/lib/dpkg/status 0 "" 'blank=\s,tab=\t,newline=\n' --stanzas --key Package
((done_any)) || skip "none of the tables is installed"
