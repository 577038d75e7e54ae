# Wraps CMake: `make run` builds the program and runs it, `make test` builds
# and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
NOEDIT_BUILD ?= build-noedit

.PHONY: all build run test test-noedit install sanitize fuzz clean

all: build

$(BUILD)/CMakeCache.txt:
	bash scripts/install-deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/dbms

test:
	bash scripts/install-deps.sh test
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The program built without editline, as where libedit is missing: every
# transcript must give the same bytes as with it.
test-noedit:
	cmake -S . -B $(NOEDIT_BUILD) -DCMAKE_BUILD_TYPE=Release -DDBMS_EDITLINE=OFF
	cmake --build $(NOEDIT_BUILD) -j $(JOBS) --target dbms
	ctest --test-dir $(NOEDIT_BUILD) --output-on-failure -j $(JOBS) -R '^transcript\.'

# Installs bin/dbms and share/man/man1/dbms.1 under PREFIX, staged under
# DESTDIR when it is set: make install PREFIX=/usr DESTDIR=/tmp/stage
install: build

# What the tests need, installed when missing (as root).
deps-test:
	bash scripts/install-deps.sh test
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The program and every test built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the program with status 86,
# which fails the test that caused it.
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBMS_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Fuzzes the statement language for FUZZ_SECONDS (fuzz/run.sh); needs clang.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DDBMS_FUZZ=ON -DDBMS_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_parse
	bash fuzz/run.sh $(FUZZ_BUILD)/fuzz/fuzz_parse $(FUZZ_SECONDS) $(FUZZ_BUILD)/findings

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(NOEDIT_BUILD)
