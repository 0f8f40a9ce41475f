// What a file's block in the results log says beyond the lines every block has: why a file was
// not restored, why its output failed its check, why its encrypted file was kept, and that an
// output was already in place. The window and the command line show the same lines; standard
// error words a refusal with RefusalText.
//
// Pure: a result in, lines out.
#pragma once

#include <string>
#include <vector>

#include "engine/decrypter_class.h"

// Why the output could not be started or placed, in plain words ("its output ... belongs to
// another owner"); empty for TRefusal::None.
std::string RefusalText(TRefusal refusal, const std::string& output_name);

// The lines that end the block of a file with `result` (before its empty line), after the
// lines of its steps: for an output that failed its check they take the place of
// "Status: Successfully processed!". With `key_from_text`, a restored file's last line says
// that its key is unproven, and whether its check verified it.
std::vector<std::string> OutcomeLines(const TFileResult& result, const std::string& output_name,
                                      bool key_from_text = false);
