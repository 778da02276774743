// Keeps the program's library non-empty until its first real file arrives.
