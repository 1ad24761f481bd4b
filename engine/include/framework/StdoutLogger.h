#pragma once

#include <lang/log/Listener.h>

namespace framework {

/// Prints every log record to standard output while it exists, unfiltered:
///
/// ```
/// [ERROR] (AppController): message
/// [INFO]: message without a tag
/// ```
///
/// A message that ends with a line feed gets no second one. Raw records (those without a source file) print
/// their text with no newline added. Every record goes out through lang::log::print(): a control byte (but
/// the record's final line feed) or a byte that is not UTF-8 shows escaped, whatever the message was built
/// from, so that one record is one line and never drives the terminal; a record without such bytes prints
/// as it is. The shell keeps one on `main`'s stack for the whole run. Standard output goes out line by line
/// from then on, also to a file or a pipe, so that a run that is killed keeps every line it completed in its
/// log.
class StdoutLogger : public lang::log::Listener {
public:
    /// Makes standard output line-buffered and starts listening to the log.
    StdoutLogger();

    StdoutLogger(const StdoutLogger&) = delete;
    StdoutLogger& operator=(const StdoutLogger&) = delete;

    /// Stops listening; returns once no thread is still printing through this logger.
    ~StdoutLogger() override;

    /// Prints one record with a single write to the stream, so records logged by several threads never mix
    /// within a line.
    void onLogEvent(const lang::log::Event& event) override;
};

} // namespace framework
