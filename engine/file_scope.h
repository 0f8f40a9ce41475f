// What a worker of a pool tells the decrypter about the one file it processes on its thread.
//
// While a TFileScope is entered on a thread, the decrypter's log lines on that thread are kept in
// it (not handed to the log function), so the pool can release every file's block in walk order;
// and a decision that depends on the files before it in walk order (whether a key no pair proved
// may still delete, after a mismatch) waits for their verdicts first. One scope per thread at a
// time; the scope must outlive its Enter.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TFileScope {
  std::vector<std::string> lines;
  // Returns once every file before this one in walk order has reached its verdict.
  std::function<void()> wait_for_earlier_verdicts;
  // This file's verdict counts from now on for the files after it.
  std::function<void()> verdict_reached;
  // The process has no handle left: returns once another file in work may have let go of its
  // own (true: try again), or false at once when no other file in work could.
  std::function<bool()> wait_for_handle;

  // The scope of the calling thread, or nullptr.
  static TFileScope* Current();

  class Enter {
   public:
    explicit Enter(TFileScope& scope);
    ~Enter();
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

   private:
    TFileScope* previous_;
  };
};
