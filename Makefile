# The two commands of the README: `make run` and `make test`. Both install
# what is missing first. `make package` builds the Debian package.
BUILD ?= build/native
JOBS ?= $(shell nproc)
# The package is a release build of its own folder unless told otherwise.
PACKAGE_BUILD ?= build/package
PACKAGE_KIND ?= release

# The project's own Node (install-deps.sh puts it there when the machine's is
# older) comes first for every recipe.
export PATH := $(CURDIR)/.tools/node/bin:$(PATH)

.PHONY: deps native web build test run package clean

deps:
	bash scripts/install-deps.sh

# The native build packs dist/ into the executable, so the web build comes
# first; the packer runs on the project's Node.
native: web
	cmake -S native -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNODE_EXECUTABLE="$$(command -v node)"
	cmake --build $(BUILD) -j$(JOBS)

web: deps
	bash scripts/web-build.sh

build: native

test: build
	BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/test.sh

# exec: make passes a kill on to run.sh, which stops the client and the server.
run: build
	BUILD=$(BUILD) exec bash scripts/run.sh

package: web
	cmake -S native -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DMORAVINE_BUILD_KIND=$(PACKAGE_KIND) \
	  -DMORAVINE_TESTS=OFF -DNODE_EXECUTABLE="$$(command -v node)"
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls -1 $(PACKAGE_BUILD)/*.deb

clean:
	rm -rf build dist
