// How the decrypter tells the user what key derivation found, and how a front end ends the
// process (the window when there is no key, or the terms are refused). The window shows message
// boxes; the command-line program prints.
#pragma once

#include <string>

class TUserNotice {
 public:
  virtual ~TUserNotice() = default;
  // Shown after a key was found; returns when the user has taken note. `key_text` is the
  // 16-digit key, `message` the whole text of the key box.
  virtual void ShowKeyFound(const std::string& key_text, const std::string& message) = 0;
  // Offers a key that only the statistics of a text file support, which no check can prove;
  // `message` is the whole text of the box, its evidence included. True when the user takes it.
  virtual bool OfferUnprovenKey(const std::string& key_text, const std::string& message) = 0;
  // Shown when no key could be derived; returns when the user has taken note.
  virtual void ShowNoKeyFound(const std::string& message) = 0;
  // Ends the process with `exit_code`; never returns.
  [[noreturn]] virtual void EndProcess(int exit_code) = 0;
};
