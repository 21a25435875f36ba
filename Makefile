# The two commands of the README: `make run` and `make test`. Both install
# what is missing first.
BUILD ?= build/native
JOBS ?= $(shell nproc)

.PHONY: deps native web build test run clean

deps:
	bash scripts/install-deps.sh

# The native build packs dist/ into the executable, so the web build comes first.
native: web
	cmake -S native -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

web: deps
	npm run build

build: native

test: build
	BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/test.sh

run: build
	BUILD=$(BUILD) bash scripts/run.sh

clean:
	rm -rf build dist
