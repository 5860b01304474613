// kexbench-machine-fixture OUT: writes the tests' sweeps of three machines (machine_fixture.hpp)
// into OUT as a fleet's gathered artifacts, for scripts that render the table from them.
#include <exception>
#include <iostream>

#include "machine_fixture.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kexbench-machine-fixture OUT\n";
        return 2;
    }
    try {
        kexbench::report::testing::write_machine_fixture(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "kexbench-machine-fixture: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
