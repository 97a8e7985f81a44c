#pragma once

// Which of the monitoring window's six instrument buttons each step of the run leaves
// enabled: one table, so that the rules are read in one place and not from scattered
// lists of buttons.

#include <array>
#include <cstddef>

namespace kestrova {

// In the window's order: Start, Pause, Stop, clock setting, Delete Memory, Export data.
enum class ControlButton : std::size_t { Start, Pause, Stop, Time, EraseMemory, ExportData };
constexpr std::size_t controlButtonCount = 6;

enum class ButtonState { On, Off, Unchanged };

enum class ControlStep {
    WindowCreated,
    NoInstrument,       // start-up, a failed connection, a port that cannot be opened, Disconnect
    Connected,          // the connection sequence succeeded
    StartAccepted,      // the loop runs
    Paused,
    Stopped,            // every button on but Pause: a stopped run is not resumed
    EraseFromStart,     // everything off while Start erases
    EraseFromButton,    // "Delete Memory": Pause and Stop stay as they were
    EraseEnded,         // "Delete Memory" done, or either erase failed
    ExportOpened,       // the export dialog borrows the port
    ExportClosed,
};

using ButtonStates = std::array<ButtonState, controlButtonCount>;

constexpr ButtonStates buttonsAfter(ControlStep step) {
    constexpr ButtonState on = ButtonState::On, off = ButtonState::Off,
                          same = ButtonState::Unchanged;
    //                                    Start Pause Stop  Time  Erase Export
    switch (step) {
    case ControlStep::WindowCreated:   return {on,   off,  off,  on,   on,   on};
    case ControlStep::NoInstrument:    return {off,  off,  off,  off,  off,  same};
    case ControlStep::Connected:       return {on,   off,  off,  on,   on,   same};
    case ControlStep::StartAccepted:   return {off,  on,   on,   off,  off,  off};
    case ControlStep::Paused:          return {on,   off,  on,   on,   off,  off};
    case ControlStep::Stopped:         return {on,   off,  on,   on,   on,   on};
    case ControlStep::EraseFromStart:  return {off,  off,  off,  off,  off,  off};
    case ControlStep::EraseFromButton: return {off,  same, same, off,  off,  off};
    case ControlStep::EraseEnded:      return {on,   same, same, on,   on,   on};
    case ControlStep::ExportOpened:    return {off,  same, same, off,  off,  off};
    case ControlStep::ExportClosed:    return {same, same, same, same, same, on};
    }
    return {same, same, same, same, same, same};
}

} // namespace kestrova
