// The indicator templates (PriPack.dat) and the securities bound to them
// (PriBand.dat) in the per-user folder, loaded at start-up into two tables,
// and the line trimmer kept with them.
//
// Records that name a formula the engine does not know (a start with an
// incomplete formula library, a library file that failed to load) are left
// out of the tables but held as they were read and written back in their
// places, so that no start deletes them. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#pragma pack(push, 1)
// One template of PriPack.dat (356 bytes). In the file the period is stored
// plus 1 (0 = not bound); in the tables it is the plain period code (-1 unbound).
struct index_template {
  char name[32];                // NUL-terminated, at most 31 characters (GBK)
  std::int16_t windowCount;     // 0 .. 10
  std::int16_t period;          // period code, -1 = not bound
  char formula[10][32];         // window 0 the main chart (may be empty), then the sub-windows
};
// One binding of PriBand.dat (47 bytes).
struct template_binding {
  std::int16_t market;
  char code[13];                // NUL-terminated, at most 12 characters
  char templateName[32];        // NUL-terminated, at most 31 characters (GBK)
};
#pragma pack(pop)
static_assert(sizeof(index_template) == 356);
static_assert(sizeof(template_binding) == 47);

constexpr int kMaxIndexTemplates = 50;
constexpr int kMaxTemplateBindings = 200;

extern index_template g_IndexTemplates[kMaxIndexTemplates];
extern int g_IndexTemplateCount;
extern template_binding g_TemplateBindings[kMaxTemplateBindings];
extern int g_TemplateBindingCount;

// The files in g_PrivatePath.
std::string PriPackPath();
std::string PriPackDefaultPath();
std::string PriBandPath();

// Loads g_IndexTemplates (after the formula engine exists): copies
// PriPack_def.dat to a missing PriPack.dat, drops invalid records and
// rewrites the file when it dropped any. Templates naming a formula the
// engine does not know are held (see above). Returns the template count.
int ReadPriPack();
// Loads g_TemplateBindings after ReadPriPack: bindings to a loaded template
// are kept, bindings to a held template are held, the rest dropped (and the
// file rewritten when any was). Returns the binding count.
int ReadPriBand();
// Write the tables (with the held records in their places) atomically.
// 1 on success; 0 when the file could not be written (the old file stays).
int WritePriPack();
int WritePriBand();

// The same for given tables (the template dialog writes its copies before
// they replace the globals). 1 on success, 0 on failure.
int WritePriPackFrom(const index_template* table, int count);
int WritePriBandFrom(const template_binding* table, int count);

// Held records (tests and the dialog's limit checks).
int HeldTemplateCount();
int HeldBindingCount();
// Forgets the tables and the held records (tests).
void ResetTemplateTables();

// Removes blanks, tabs, CR and LF at both ends in place; the new length.
int TrimLine(char* text);

// The index of the template named name (ASCII case ignored), -1 when none.
int FindIndexTemplate(const char* nameGbk);
// The index of the template bound to the security, -1 when none or its template is gone.
int FindBoundTemplate(int market, const char* code);
