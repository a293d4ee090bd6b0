// Placeholder translation unit for a folder whose sources have not landed yet.
namespace { [[maybe_unused]] int kv_empty_folder = 0; }
