// The frame of the DOS test tools, .COM programs built with g++ -m16: the
// start-up code (tool.cpp) runs tool::run and ends the process with the exit
// code that it returns.
#ifndef SETBYTE_TESTS_DOS_TOOLS_TOOL_H
#define SETBYTE_TESTS_DOS_TOOLS_TOOL_H

namespace tool {

// Defined by each tool: its body. Returns the exit code.
unsigned char run();

// Hands out the command tail from the PSP one byte at a time, unchanged.
// Returns false once it is used up.
bool next_tail_byte(unsigned char& byte);

}  // namespace tool

#endif
