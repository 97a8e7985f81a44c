#pragma once

namespace kestrova {

// Every fixed delay and time limit of the dialogue with the instrument, in milliseconds,
// with the values the instrument needs: one place, so that tests shorten them and no
// bare number hides in the code.
struct Timings {
    // Waiting for answers.
    int readAnswerMs = 210000; // readAnswer: long, for slow commands such as an erase
    int shortAnswerMs = 500;   // awaitAnswer, pollAnswer
    int pollIntervalMs = 100;  // pause between empty polls
    int closingPauseMs = 100;  // after awaitAnswer and pollAnswer
    int statusMs = 3000;       // how long an answer or a block stays in the status bar
    // The measurement stream.
    int idlePollMs = 50;    // pause between empty polls of the acquisition loop
    int afterBlockMs = 100; // pause after the blocks of a read are handled
    // No block for this long while recording: the data counts as lost (a pulled cable),
    // the recording's time stops and the values grey out; from then on the converter is
    // looked for every reconnectPollMs, to reconnect when it is back.
    int dataLostMs = 5000;
    int reconnectPollMs = 1000;
    // Instrument control.
    int erasePauseMs = 3000;    // between the two erase commands
    int beforeStopQueryMs = 30; // Stop: before it asks for the measurement
    int clockEchoMs = 100;      // after each clock command, before its echo is read
    int beforeCloseMs = 100;    // closing the window: before the port is closed
    // Memory download: the instrument gets this long to begin; after that, silence (three
    // empty polls in a row) ends the download.
    int downloadDeadlineMs = 5000;
    int downloadPollMs = 300;
    // Start-up: how long the splash window stays.
    int splashMs = 2000;
};

} // namespace kestrova
