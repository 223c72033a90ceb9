// The machine as a whole: the backend it runs on, power-on state, the program's run and its
// two ways out (EndProgram and the fatal-error path), transcript notes and the clock waits.
#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "machine/backend.h"
#include "machine/machine_state.h"
#include "services/services.h"

namespace laia {
namespace platform {
namespace internal {

Machine& M() {
  static Machine machine;
  static bool poweredOn = false;
  if (!poweredOn) {
    poweredOn = true;  // before the mode set, which reaches the machine through here too
    ResetAdapter();
  }
  return machine;
}

Backend& NeedBackend() {
  Backend* backend = M().backend;
  if (backend == nullptr) throw std::logic_error("no backend installed for the machine");
  return *backend;
}

void Present() {
  if (M().backend != nullptr) M().backend->Present(CurrentScreen());
}

void Note(std::string_view line) {
  if (M().backend != nullptr) M().backend->Note(line);
}

void WaitTimed(double seconds) {
  Backend& backend = NeedBackend();
  double last = backend.Now();
  double passed = 0.0;
  Present();
  // A hair short of the full length counts: the clock is a sum of binary fractions.
  while (passed < seconds - 1e-9) {
    backend.Wait(WaitReason::Timed, seconds - passed);
    const double now = backend.Now();
    double step = now - last;
    if (step < 0.0) step += kSecondsPerDay;  // past midnight
    passed += step;
    last = now;
    if (passed < seconds - 1e-9) Present();
  }
}

}  // namespace internal

void InstallBackend(Backend* backend) {
  internal::M().backend = backend;
}

void ResetMachine() {
  internal::ResetFiles();
  internal::ResetAdapter();
  internal::ResetKeyboard();
  internal::ResetClockAndRandom();
  internal::M().inFatalPath = false;
  internal::EndPacing();
}

int RunProgram(const std::function<void()>& program) {
  try {
    program();
  } catch (const ProgramEnd& end) {
    return end.exitStatus;
  } catch (const std::bad_alloc&) {
    // Memory ran out somewhere in the game. Unwinding has given back what its owners held,
    // so the report "Out of memory" can still be shown; where exactly it ran out is no
    // longer known here.
    try {
      FatalError("Out of memory", "program");
    } catch (const ProgramEnd& end) {
      return end.exitStatus;
    } catch (const std::bad_alloc&) {
      return 1;  // not even the report fits: just stop
    }
  }
  return 0;
}

}  // namespace platform

void NoteEvent(std::string_view line) {
  platform::internal::Note(line);
}

void PaceStep(double seconds) {
  using namespace platform::internal;
  platform::Backend& backend = NeedBackend();
  Machine::Pacing& pacing = M().pacing;
  double now = backend.Now();
  // Step k of an animation is due k steps after its first one began, however late the
  // steps before it were shown: overshoots do not add up, and a step already due is shown
  // at once and waits no more.
  if (!pacing.active || pacing.step != seconds) {
    pacing = {true, now, seconds, 0};
  }
  ++pacing.steps;
  const double due = static_cast<double>(pacing.steps) * seconds;
  for (;;) {
    Present();
    double passed = now - pacing.start;
    if (passed < 0.0) passed += kSecondsPerDay;  // past midnight
    // A hair short counts: the clock is a sum of binary fractions.
    if (passed >= due - 1e-9) return;
    backend.Wait(platform::WaitReason::Timed, due - passed);
    now = backend.Now();
  }
}

void WaitForTimerPast(float t0, float delay) {
  using namespace platform::internal;
  EndPacing();
  platform::Backend& backend = NeedBackend();
  const float target = t0 + delay;
  for (;;) {
    const float reading = ReadTimer();
    if (reading < t0 || reading > target) return;  // below t0: midnight has passed
    // Sleep to the next tick, or on to the target when that lies further, but never past
    // midnight, where the reading starts again from 0.
    const double now = backend.Now();
    const double toTick = TickStart(TickAt(now) + 1) - now;
    const double toTarget = std::min(static_cast<double>(target) - now, kSecondsPerDay - now);
    const double until = std::max(toTick, toTarget);
    Present();
    backend.Wait(platform::WaitReason::Timed, until + 1e-6);
  }
}

void EndProgram() {
  SetScreenMode(kTextMode);
  platform::internal::Note("end");
  throw ProgramEnd{0};
}

void FatalError(std::string_view message, std::string_view place) {
  using namespace platform::internal;
  Machine& m = M();
  EndPacing();
  if (m.inFatalPath) throw ProgramEnd{1};  // a failure while reporting one: just stop
  m.inFatalPath = true;
  const std::string report = std::string(message) + " in " + std::string(place);
  std::fprintf(stderr, "%s\nHit any key to return to system\n", report.c_str());
  if (m.cursorColumn > 1) EndLine();
  PrintText(report, true);
  PrintText("Hit any key to return to system", false);
  WaitTimed(0.5);
  m.keys.clear();
  const std::uint64_t presses = m.keyPresses;
  while (m.keyPresses == presses) {
    Present();
    NeedBackend().Wait(platform::WaitReason::KeyPress, -1.0);
  }
  m.keys.clear();
  SetScreenMode(kTextMode);
  m.inFatalPath = false;
  throw ProgramEnd{1};
}

}  // namespace laia
