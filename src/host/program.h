// The program behind main(): the command line, then the window or replay
// mode. A measuring build (bench/) runs the same with a probe on the window.
#pragma once

namespace gorimon {

class WindowProbe;
int RunProgram(int argc, char** argv, WindowProbe* probe);

}  // namespace gorimon
