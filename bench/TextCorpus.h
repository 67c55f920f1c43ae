#pragma once

// The generated text corpus of the content benchmarks: documents of words drawn from a Zipf-like
// vocabulary with a fixed seed, and one rare word placed in every thousandth document.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tarnivo::bench {

class TextCorpus {
  public:
    static constexpr int defaultDocuments = 20000;
    static constexpr int defaultWordsPerDocument = 300;
    static constexpr const char* rareWord = "quasarflux";

    explicit TextCorpus(int documents = defaultDocuments, int wordsPerDocument = defaultWordsPerDocument)
        : documents(documents), wordsPerDocument(wordsPerDocument)
    {
        std::mt19937 random(7);
        const char* syllables[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "to", "vu", "we",
                                   "xa", "yo", "ze", "bri", "cla", "dro", "fen", "gul", "hap", "jor"};
        std::uniform_int_distribution<int> syllable(0, 19);
        std::uniform_int_distribution<int> length(2, 4);
        std::vector<double> weights;
        for (int i = 0; i < vocabularySize; ++i) {
            std::string word;
            for (int n = length(random); n > 0; --n)
                word += syllables[syllable(random)];
            vocabulary.push_back(word);
            weights.push_back(1.0 / (i + 1));
        }
        pick = std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    const int documents;
    const int wordsPerDocument;

    // The most frequent word of the vocabulary, in nearly every document.
    const std::string& commonWord() const { return vocabulary.front(); }
    // A word of middling frequency, in about a quarter of the documents (4,691 of the 20,000).
    const std::string& middlingWord() const { return vocabulary[100]; }

    // The words of document `index`, the same on every run.
    std::vector<std::string> documentWords(int index) const
    {
        std::mt19937 random(static_cast<unsigned>(index) * 2654435761u + 1);
        auto draw = pick;
        std::vector<std::string> words;
        words.reserve(static_cast<std::size_t>(wordsPerDocument));
        for (int i = 0; i < wordsPerDocument; ++i)
            words.push_back(vocabulary[static_cast<std::size_t>(draw(random))]);
        if (index % 1000 == 0)
            words[static_cast<std::size_t>(random() % static_cast<unsigned>(wordsPerDocument))] = rareWord;
        return words;
    }

    // The documents as text files in 500 folders under `root`.
    void write(const std::filesystem::path& root) const
    {
        for (int i = 0; i < documents; ++i) {
            char folder[16];
            char name[24];
            std::snprintf(folder, sizeof folder, "d%03d", i % 500);
            std::snprintf(name, sizeof name, "doc%05d.txt", i);
            std::filesystem::create_directories(root / folder);
            std::ofstream out(root / folder / name);
            const auto words = documentWords(i);
            for (std::size_t w = 0; w < words.size(); ++w)
                out << (w ? " " : "") << words[w];
            out << "\n";
        }
    }

  private:
    static constexpr int vocabularySize = 50000;
    std::vector<std::string> vocabulary;
    std::discrete_distribution<int> pick;
};

} // namespace tarnivo::bench
