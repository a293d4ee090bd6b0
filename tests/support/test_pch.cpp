// The object the tests' precompiled header is built for; it holds no code.
