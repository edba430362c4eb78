#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

using L = TextPreviewLanguage;

TextPreviewLanguage detect(const QString& text) { return TextPreviewLanguageDetector::detect(text); }

struct LanguageCase {
    const char16_t* text;
    TextPreviewLanguage expected;
};

TEST(TextPreviewLanguageDetector, OneRowPerRuleAndItsEdgeCases) {
    const LanguageCase cases[] = {
        // 1: empty after trimming (Unicode spaces and U+0085 included)
        {u"", L::plainText},
        {u" \n\t\r\u00A0\u2003\u0085\u3000 ", L::plainText},
        // 2: JSON, also with blank lines around; a "{" that does not parse goes on
        {u"\n\n  {\"a\": [1, 2.5, null]}\n\n", L::json},
        {u"[true, false]", L::json},
        {u"{ not json }", L::plainText},
        {u"{\n  a = 1\n  b = 2\n}", L::toml},
        // 3: XML; doctype and html pass only as written
        {u"<?xml version=\"1.0\"?>\n<r><a x='1'/></r>", L::xml},
        {u"<!DOCTYPE html>\n<html><body><br></body></html>", L::xml},
        {u"<html><p>one<br></p></html>", L::xml},
        {u"<!doctype html>\n<p>one<br>", L::plainText},
        // 4: PHP in any case
        {u"<?PHP echo 'x'; ?>\n<b>", L::php},
        {u"<?php\n$a = 1;\n$b = 2;", L::php},
        {u"echo <?Php $x ?>", L::php},
        // 5: TOML: a header with one key line, or two key lines; not a lone key or header
        {u"[server]\nport = 8080", L::toml},
        {u"a=1\nb = two", L::toml},
        {u"name = x", L::plainText},
        {u"[server]", L::plainText},
        // 6: YAML; a value with "://" does not count
        {u"name: kavra\nversion: 2", L::yaml},
        {u"home: https://example.org\nname: k", L::plainText},
        {u"---\nhome: https://example.org\nname: k", L::yaml},
        // 7: Markdown, before shell: fences, two headings, a heading with a list or quote
        {u"Run:\n```\nmake\n```", L::markdown},
        {u"# Title\n\n- item", L::markdown},
        {u"# Title\n> quoted", L::markdown},
        {u"# A\n## B", L::markdown},
        {u"#!/bin/sh\n# comment one\n# comment two", L::markdown},
        // 8: shell
        {u"#!/bin/sh\n# one comment\necho hi", L::shell},
        {u"export PATH", L::shell},
        {u"make\n  set -e", L::shell},
        {u"note\n \u2028\t\r\n  export A", L::shell},
        // 9: SQL, also in prose
        {u"select * from t", L::sql},
        {u"Please Update the docs.", L::sql},
        // 10: Go; the same main without a package line is Swift
        {u"package main\n\nfunc main() {\n}", L::go},
        {u"package app\nfunc f() { fmt.Println(1) }", L::go},
        {u"func main() {\n    print(1)\n}", L::swift},
        // 11: Swift
        {u"import SwiftUI", L::swift},
        {u"struct Card: View {}", L::swift},
        // 12, 13: Python needs the colon; without it and with "end", Ruby
        {u"def greet(name):\n    return name", L::python},
        {u"class A(B):\n  pass", L::python},
        {u"def greet\n  puts 'hi'\nend", L::ruby},
        // 14: Kotlin; an import ending in ";" is Java
        {u"fun main() {\n}", L::kotlin},
        {u"val count: Int = 1", L::kotlin},
        {u"data class P(x: Int)", L::kotlin},
        {u"import kotlinx.coroutines.launch", L::kotlin},
        {u"import java.util.List;", L::java},
        // 15: C#
        {u"using System;\nclass A {}", L::csharp},
        {u"Console.WriteLine(\"x\");", L::csharp},
        {u"namespace App.Core\nusing Foo.Bar", L::csharp},
        // 16: Java, its main in any case
        {u"PUBLIC STATIC VOID MAIN(String[] a)", L::java},
        {u"System.out.println(1);", L::java},
        {u"public final class A {}", L::java},
        // 17: Rust
        {u"fn main() {\n}", L::rust},
        {u"use std::io;", L::rust},
        // 18: Objective-C
        {u"@interface Foo : NSObject\n@end", L::objectiveC},
        {u"#import <Foundation/Foundation.h>", L::objectiveC},
        // 19, 20: C++ and C
        {u"#include <iostream>\nint main() { return 0; }", L::cpp},
        {u"x = std::max(a, b)", L::cpp},
        {u"#include <stdio.h>\nint main(void) { printf(\"x\"); }", L::c},
        // 21, 22: TypeScript and JavaScript, also in prose
        {u"type Point = { x: number }", L::typescript},
        {u"if (a) x => 1", L::javascript},
        {u"I will let it go", L::javascript},
        // 23
        {u"Hello there, friend.", L::plainText},
    };
    for (const LanguageCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(rawValue(detect(text)), rawValue(c.expected)) << text.toStdString();
    }
}

TEST(TextPreviewLanguageDetector, EveryLineTerminatorSplitsLines) {
    // Two key lines are TOML only when they are two lines.
    for (const char16_t* terminator : {u"\n", u"\r", u"\r\n", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029"}) {
        const QString text = QStringLiteral("a = 1") + QString::fromUtf16(terminator) + QStringLiteral("b = 2");
        EXPECT_EQ(detect(text), L::toml) << int(terminator[0]);
    }
    EXPECT_EQ(detect(QStringLiteral("a = 1 b = 2")), L::plainText);
}

TEST(TextPreviewLanguageDetector, PatternRulesReadOnlyTheColouredPrefix) {
    QString text;
    while (text.size() < 260 * 1024) text += QStringLiteral("lorem ipsum dolor sit amet\n");
    text += QStringLiteral("select 1\n");
    while (text.size() < 300 * 1024) text += QStringLiteral("lorem ipsum dolor sit amet\n");
    EXPECT_EQ(detect(text), L::plainText);
    EXPECT_EQ(detect(text.first(200 * 1024) + QStringLiteral("\nselect 1\n")), L::sql);

    // The parse rules read the whole text.
    QString array = QStringLiteral("[");
    while (array.size() < 8 * 1024 * 1024) array += QStringLiteral("{\"key\": \"value\", \"n\": 12345},\n");
    array += QStringLiteral("0]");
    EXPECT_EQ(detect(array), L::json);
}

TEST(TextPreviewLanguageDetector, HostileTextsGiveAnAnswer) {
    const QString cases[] = {
        QStringLiteral("a") + QString(1'000'000, u'\n') + QStringLiteral("b"),
        QStringLiteral("[") + QString(1'000'000, u'a'),
        QStringLiteral("/* ").repeated(100'000),
        QString(1'000'000, u' '),
        QStringLiteral("\"") + QString(256 * 1024, u'x'),
        QStringLiteral("a\n").repeated(4 * 1024 * 1024),
        QStringLiteral("{").repeated(100'000),
    };
    for (const QString& text : cases) {
        const TextPreviewLanguage language = detect(text);
        EXPECT_NE(language, L::automatic);
        EXPECT_NE(language, L::json);
    }
}

}  // namespace
}  // namespace kavra
