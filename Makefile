# Wraps CMake: `make run` builds the program and runs it, `make test` builds
# and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
FUZZ_CSV_SECONDS ?= 20
NOEDIT_BUILD ?= build-noedit
CLANG_FORMAT ?= clang-format
CLANG_TIDY ?= clang-tidy

.PHONY: all build run test configure-tests test-noedit update-transcripts install deb format check-format tidy sanitize fuzz clean

all: build

# The first configure of the build directory.
$(BUILD)/CMakeCache.txt:
	bash scripts/install-deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone and runs it. The status it ends with is its own
# (1 after an invalid statement, 2 after a failed SAVE): make does not report
# it as a failed build, but does fail when the program cannot be run (126, 127).
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dbms
	@$(BUILD)/dbms || [ $$? -lt 126 ]

# Configures again every time: GoogleTest may have been installed since the
# first configure (make run on a fresh machine, then make test).
configure-tests:
	bash scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

test: configure-tests
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Rewrites what every transcript expects from what the program does now
# (tests/run_transcript.sh --update); review the change with git diff.
update-transcripts: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dbms
	bash tests/run_transcript.sh --update $(BUILD)/dbms tests/transcripts/*.in

# The program built without editline, as where libedit is missing: every
# transcript must give the same bytes as with it.
test-noedit:
	cmake -S . -B $(NOEDIT_BUILD) -DCMAKE_BUILD_TYPE=Release -DDBMS_EDITLINE=OFF
	cmake --build $(NOEDIT_BUILD) -j $(JOBS) --target dbms
	ctest --test-dir $(NOEDIT_BUILD) --output-on-failure -j $(JOBS) -R '^transcript\.'

# Installs bin/dbms and bin/dbms-file with their pages share/man/man1/dbms.1
# and dbms-file.1 under PREFIX, staged under DESTDIR when it is set:
# make install PREFIX=/usr DESTDIR=/tmp/stage
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dbms dbms-file
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package $(BUILD)/dbms_<version>_<arch>.deb, made by CPack: the
# program, its manual page and the copyright file, depending on the packages
# that hold the shared libraries the program uses.
deb: $(BUILD)/CMakeCache.txt
	bash scripts/install-deps.sh deb
	cmake --build $(BUILD) -j $(JOBS) --target dbms dbms-file package_files
	cd $(BUILD) && cpack -G DEB

# The C++ sources in the house style of .clang-format: format rewrites them,
# check-format fails on any that differs.
FORMAT_SOURCES = $(shell find app bench fuzz parser store tests -name '*.cpp' -o -name '*.h')
format:
	@$(CLANG_FORMAT) -i $(FORMAT_SOURCES)
check-format:
	@$(CLANG_FORMAT) --dry-run -Werror $(FORMAT_SOURCES) && echo "clang-format: every source is in the house style"

# clang-tidy with the checks of .clang-tidy over the program's sources (store/,
# parser/, app/), as the build compiles them (its compile_commands.json).
tidy: $(BUILD)/CMakeCache.txt
	CLANG_TIDY=$(CLANG_TIDY) bash scripts/tidy.sh $(BUILD) $(JOBS)

# The program and every test built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the program with status 86,
# which fails the test that caused it.
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBMS_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Fuzzes the statement language for FUZZ_SECONDS (fuzz/run.sh), then the CSV
# importer of dbms-file for FUZZ_CSV_SECONDS; needs clang.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DDBMS_FUZZ=ON -DDBMS_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_parse
	bash fuzz/run.sh $(FUZZ_BUILD)/fuzz/fuzz_parse $(FUZZ_SECONDS) $(FUZZ_BUILD)/findings
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_csv
	bash fuzz/run.sh $(FUZZ_BUILD)/fuzz/fuzz_csv $(FUZZ_CSV_SECONDS) $(FUZZ_BUILD)/findings-csv

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(NOEDIT_BUILD)
