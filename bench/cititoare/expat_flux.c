/* Parses standard input with expat and does nothing per event. */
#include <expat.h>
#include <stdio.h>

/* Each handler ignores its arguments, so the run measures expat's own parsing cost. */
static void inceput(void* u, const XML_Char* n, const XML_Char** a) { (void)u; (void)n; (void)a; }
static void sfarsit(void* u, const XML_Char* n) { (void)u; (void)n; }
static void text(void* u, const XML_Char* s, int n) { (void)u; (void)s; (void)n; }

int main(void) {
    XML_Parser p = XML_ParserCreate(NULL);
    XML_SetElementHandler(p, inceput, sfarsit);
    XML_SetCharacterDataHandler(p, text);
    /* A static 64 KiB buffer, reused for every chunk, which keeps it off the stack. */
    static char b[1 << 16];
    size_t n;
    while ((n = fread(b, 1, sizeof b, stdin)) > 0) {
        if (!XML_Parse(p, b, (int)n, 0)) return 1;
    }
    /* The final call with length zero and isFinal set lets expat report a document that was left
       incomplete; any parse error exits 1. */
    return XML_Parse(p, b, 0, 1) ? 0 : 1;
}
