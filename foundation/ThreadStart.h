#pragma once
// What every thread the program starts runs first: the crash catcher's per-thread set-up
// (its alternate signal stack), once the catcher is loaded.

using ThreadStartHook = void (*)();

void SetThreadStartHook(ThreadStartHook hook);
// Called first on each new thread; does nothing while no hook is set.
void RunThreadStartHook();
