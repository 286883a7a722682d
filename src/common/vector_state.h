#pragma once

// Core-only: the processor's vector registers between pieces of work.

// Clears the upper halves of the processor's wide vector registers (x86 with AVX; nothing
// elsewhere). Code that leaves them in use makes the processor slow down every later
// instruction of the older, narrower kind on that thread, and on threads started from it,
// which is most of what SQLite and the C library run: setting up the window system leaves
// them so, and the book-file save measured a third slower until they were cleared. Called
// once the application object exists, and at the start of work on a worker thread.
void clear_vector_upper_state();
