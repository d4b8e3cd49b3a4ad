/*
 * Hands the arguments after the program's name and the standard streams to prefix_tool::run, whose
 * result is the exit status.
 */
#include <iostream>

#include "prefix_tool.h"

int main(int argc, char** argv) {
    return prefix_tool::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
