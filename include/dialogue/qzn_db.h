/* QZN.db of the Spanish and English builds: scrambled "resource name, tab, line"
 * records that fill the entity dictionary, the normalisation dictionaries, the rule
 * store, the attribute table and the entity normalisation and change tables. */
#ifndef DIALOGUE_QZN_DB_H
#define DIALOGUE_QZN_DB_H

enum {
    QZN_LINE_SIZE = 1100,  /* a record's line: at most 1,099 bytes */
};

/* The dictionary's value total; 0 when the file cannot be opened (or holds nothing), -1
 * when it cannot be read or a table cannot be created. */
int DictHash_Load();
int DictHash_UnLoad();
/* 1 when the line has a tab and something after it: name and value each take at most
 * QZN_LINE_SIZE bytes. */
int splitByTab(const char* line, char* name, char* value);
/* Hands one record's line to the parser of its resource. */
void QZN_Dispatch_Line(const char* name, char* value);

#endif
