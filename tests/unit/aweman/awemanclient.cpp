// Another program on the same machine: opens the manager, does one thing, closes it.
//   awemanclient load BANK PATH    exit 0 when the bank was loaded
//   awemanclient info BANK         prints the bank's description and program 0's name
//   awemanclient emulation         prints the emulation index
#include "access/awemanager.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    awe::SilentReporter reporter;
    awe::AweManager manager(reporter);
    if (argc < 2 || !manager.AweOpen())
        return 2;
    const std::string command = argv[1];
    int code = 0;
    if (command == "load" && argc == 4) {
        manager.AweLoadBank(static_cast<std::uint16_t>(std::stoi(argv[2])), argv[3]);
        code = manager.AweLastResult() == 0 ? 0 : 1;
    } else if (command == "info" && argc == 3) {
        auto bank = static_cast<std::uint16_t>(std::stoi(argv[2]));
        std::cout << manager.AweGetBankInfo(bank) << '\n'
                  << manager.AweGetInstrumentName(bank, 0) << '\n';
    } else if (command == "emulation") {
        std::cout << manager.AweGetEmulation() << '\n';
    } else {
        code = 2;
    }
    manager.AweClose();
    return code;
}
