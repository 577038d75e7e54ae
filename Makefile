# Wraps CMake: `make run` builds the program and runs it, `make test` builds
# and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 160
FUZZ_RELEASE_BUILD ?= build-fuzz-release
FUZZ_RELEASE_SECONDS ?= 40
COVERAGE_BUILD ?= build-coverage
HOURS ?= 1
NOEDIT_BUILD ?= build-noedit
DEB_BUILD ?= build-deb
PORTABLE_BUILD ?= build-portable
ARM64_BUILD ?= build-arm64
LINTIAN ?= lintian
CLANG_FORMAT ?= clang-format
CLANG_TIDY ?= clang-tidy
# The builds that CMake runs through make say nothing of the directories they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all build run test configure-tests test-noedit test-portable test-arm64 update-transcripts install uninstall deb lintian format check-format tidy sanitize fuzz fuzz-build fuzz-release fuzz-long coverage clean

all: build

# The first configure of the build directory.
$(BUILD)/CMakeCache.txt:
	bash scripts/install-deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone and runs it. Configures again every time, as make
# test does, so that a library installed since the last configure (libedit-dev)
# is used; a package still missing is named again after the build, where it
# is seen. The status the program ends with is its own (1 after an invalid
# statement, 2 after a failed SAVE): make does not report it as a failed
# build, but does fail when the program cannot be run (126, 127). A build
# directory keeps the settings it was configured with (Release when new). At a
# terminal the program runs as a job of its own in the foreground (set -m),
# so that a Ctrl-C typed at its prompt reaches the program alone, and make
# ends as the program does.
run:
	bash scripts/install-deps.sh build
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target dbms
	@bash scripts/install-deps.sh --check build
	@bash -c 'if [ -t 0 ] && [ -t 2 ]; then set -m; fi; "$$0"; status=$$?; [ $$status -lt 126 ]' $(BUILD)/dbms

# Configures again every time: GoogleTest may have been installed since the
# first configure (make run on a fresh machine, then make test).
configure-tests:
	bash scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# Quietly (scripts/run-tests.sh): one line for each group of tests, and the
# whole output of every test that failed; ctest's own output is kept in
# $(BUILD)/Testing/ctest.log.
test: configure-tests
	@bash scripts/run-tests.sh $(BUILD) $(JOBS)

# Rewrites what every transcript expects from what the program does now
# (tests/run_transcript.sh --update); review the change with git diff.
update-transcripts: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dbms
	bash tests/run_transcript.sh --update $(BUILD)/dbms tests/transcripts/*.in

# The program built without editline, as where libedit is missing: every
# transcript must give the same bytes as with it, and at a terminal (tmux)
# Ctrl-C, the held lines, the hints and the start-up line work as with it.
test-noedit:
	cmake -S . -B $(NOEDIT_BUILD) -DCMAKE_BUILD_TYPE=Release -DDBMS_EDITLINE=OFF
	@bash scripts/run-tests.sh $(NOEDIT_BUILD) $(JOBS) --target dbms -R '^(transcript|transcripts|terminal)\.'

# The program and every test with the byte scans in their portable form
# (store/io/ByteScan.h), as on a processor with no vector form written for
# it. The setup tests, which build the default build directory through make
# and scan nothing, are left out.
test-portable:
	cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DDBMS_VECTOR=OFF
	cmake --build $(PORTABLE_BUILD) -j $(JOBS)
	ctest --test-dir $(PORTABLE_BUILD) --output-on-failure -j $(JOBS) -E '^setup\.'

# The program and its unit tests cross-built for arm64 with Debian's cross
# compiler (g++-aarch64-linux-gnu), GoogleTest built from its sources, and
# the unit tests and transcripts run under qemu-user (scripts/test-arm64.sh).
test-arm64:
	bash scripts/install-deps.sh arm64
	bash scripts/test-arm64.sh $(ARM64_BUILD) $(JOBS)

# Installs bin/dbms and bin/dbms-file with their pages share/man/man1/dbms.1
# and dbms-file.1 under PREFIX, staged under DESTDIR when it is set:
# make install PREFIX=/usr DESTDIR=/tmp/stage
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target dbms dbms-file
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what make install put in place, given the same PREFIX and DESTDIR:
# make uninstall PREFIX=/usr DESTDIR=/tmp/stage
# The directory of the manual pages goes too when they were all it held.
uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/dbms" "$(DESTDIR)$(PREFIX)/bin/dbms-file" \
	  "$(DESTDIR)$(PREFIX)/share/man/man1/dbms.1" "$(DESTDIR)$(PREFIX)/share/man/man1/dbms-file.1"
	if [ -d "$(DESTDIR)$(PREFIX)/share/man/man1" ]; then rmdir --ignore-fail-on-non-empty "$(DESTDIR)$(PREFIX)/share/man/man1"; fi

# The Debian package $(DEB_BUILD)/dbms_<version>_<arch>.deb, made by CPack: the
# programs, their manual pages, the changelog and the copyright file, depending on
# the packages that hold the shared libraries the program uses. The program is
# built apart, in $(DEB_BUILD), with the hardening flags that Debian's own
# packages carry (dpkg-buildflags with hardening=+all: fortified functions,
# stack protection, read-only relocations bound at start-up).
deb:
	bash scripts/install-deps.sh deb
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	  CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DDBMS_TESTS=OFF
	cmake --build $(DEB_BUILD) -j $(JOBS) --target dbms dbms-file package_files
	cd $(DEB_BUILD) && cpack -G DEB

# Debian's checks of the package: no error and no warning may remain.
lintian: deb
	$(LINTIAN) --fail-on error,warning $(DEB_BUILD)/dbms_*.deb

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

# The libFuzzer targets of fuzz/ (the statement language, sessions with
# files, the prompt loop's exit, the store's interface, the CSV importer of
# dbms-file) with AddressSanitizer and UndefinedBehaviorSanitizer (needs clang).
fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DDBMS_FUZZ=ON -DDBMS_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Fuzzes every target in turn, FUZZ_SECONDS in all (fuzz/run-all.sh), and
# merges what each finds into fuzz/corpus/<target>/.
fuzz: fuzz-build
	bash fuzz/run-all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_BUILD)/findings

# The same for HOURS hours in all: make fuzz-long HOURS=8
fuzz-long: fuzz-build
	bash fuzz/run-all.sh $(FUZZ_BUILD) $$(( $(HOURS) * 3600 )) $(FUZZ_BUILD)/findings

# The targets built as the program is (Release, no AddressSanitizer, whose
# build leaves out the store's mapped large blocks), with
# UndefinedBehaviorSanitizer, fuzzed for FUZZ_RELEASE_SECONDS in all. Its
# coverage differs from the sanitizer build's, so it merges nothing.
fuzz-release:
	cmake -S . -B $(FUZZ_RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DDBMS_FUZZ=ON -DDBMS_FUZZ_ASAN=OFF -DDBMS_TESTS=OFF
	cmake --build $(FUZZ_RELEASE_BUILD) -j $(JOBS)
	FUZZ_MERGE=0 bash fuzz/run-all.sh $(FUZZ_RELEASE_BUILD) $(FUZZ_RELEASE_SECONDS) $(FUZZ_RELEASE_BUILD)/findings

# Line coverage of store/ and parser/ by every test and every fuzz target's
# corpus, with clang's source-based coverage: $(COVERAGE_BUILD)/coverage.txt.
coverage:
	bash scripts/coverage.sh $(COVERAGE_BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(PORTABLE_BUILD) $(ARM64_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(FUZZ_RELEASE_BUILD) $(COVERAGE_BUILD) $(NOEDIT_BUILD) $(DEB_BUILD)
