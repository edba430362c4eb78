<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>EncryptionManager</name>
    <message>
        <source>Unlock your clipboard history</source>
        <comment>biometric unlock prompt</comment>
        <translation>解鎖剪貼簿歷史記錄</translation>
    </message>
</context>
<context>
    <name>Kavra</name>
    <message>
        <source>Record</source>
        <translation>記錄</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>遮蔽</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>略過</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Treat as Sensitive</source>
        <translation>視為敏感內容</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>無限制</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3 天</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 天</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30 天</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Plain Text</source>
        <translation>純文字</translation>
    </message>
    <message>
        <source>Formatting isn’t available for %@.</source>
        <translation>%@ 不支援格式化。</translation>
    </message>
    <message>
        <source>This text isn’t valid UTF-8.</source>
        <translation>此文字不是有效的 UTF-8。</translation>
    </message>
    <message>
        <source>The formatted text would be too large to show.</source>
        <translation>格式化後的文字過大，無法顯示。</translation>
    </message>
    <message>
        <source>Invalid JSON at line %@, column %@: %@.</source>
        <translation>JSON 無效（第 %@ 行，第 %@ 欄）：%@。</translation>
    </message>
    <message>
        <source>Invalid XML at line %@, column %@: %@.</source>
        <translation>XML 無效（第 %@ 行，第 %@ 欄）：%@。</translation>
    </message>
    <message>
        <source>unexpected end of text</source>
        <translation>文字意外結束</translation>
    </message>
    <message>
        <source>unexpected character</source>
        <translation>非預期的字元</translation>
    </message>
    <message>
        <source>the top level must be an object or an array</source>
        <translation>最上層必須是物件或陣列</translation>
    </message>
    <message>
        <source>unescaped control character in a string</source>
        <translation>字串中有未跳脫的控制字元</translation>
    </message>
    <message>
        <source>invalid escape sequence</source>
        <translation>無效的跳脫序列</translation>
    </message>
    <message>
        <source>unpaired surrogate</source>
        <translation>未配對的代理字元</translation>
    </message>
    <message>
        <source>invalid number</source>
        <translation>無效的數字</translation>
    </message>
    <message>
        <source>nested more than 512 levels deep</source>
        <translation>巢狀超過 512 層</translation>
    </message>
    <message>
        <source>its entities would expand it past the allowed size</source>
        <translation>其實體展開後會超過允許的大小</translation>
    </message>
    <message>
        <source>Could not update launch at login: %@</source>
        <translation>無法更新登入時啟動：%@</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Kavra Clipboard Manager</source>
        <translation>Kavra 剪貼簿管理器</translation>
    </message>
    <message>
        <source>Follow System</source>
        <extracomment>Language option to follow system settings</extracomment>
        <translation>跟隨系統</translation>
    </message>
    <message>
        <source>Search clips... (use @app, AND/OR, &quot;quotes&quot;)</source>
        <translation>搜尋剪貼... (可用 @app、AND/OR、&quot;引號&quot;)</translation>
    </message>
    <message>
        <source>Search clips... (plain mode)</source>
        <translation>搜尋剪貼... (一般模式)</translation>
    </message>
    <message>
        <source>Rich</source>
        <translation>進階</translation>
    </message>
    <message>
        <source>Plain</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>No matching apps</source>
        <translation>沒有相符的 App</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>圖片</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>摺疊</translation>
    </message>
    <message>
        <source>Show delete actions</source>
        <translation>顯示刪除操作</translation>
    </message>
    <message>
        <source>Hide delete actions</source>
        <translation>隱藏刪除操作</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>開始使用</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>解鎖</translation>
    </message>
    <message>
        <source>View Clipboard Content</source>
        <translation>檢視剪貼板內容</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Finish encryption setup in the popup window.</source>
        <translation>請在彈出視窗中完成加密設定。</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>除錯</translation>
    </message>
    <message>
        <source>Reveal Database</source>
        <translation>顯示資料庫</translation>
    </message>
    <message>
        <source>Delete Actions</source>
        <translation>刪除操作</translation>
    </message>
    <message>
        <source>Onboarding</source>
        <translation>入門導覽</translation>
    </message>
    <message>
        <source>Reopen onboarding</source>
        <translation>重新開啟入門導覽</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打開設定</translation>
    </message>
    <message>
        <source>No Clips</source>
        <translation>沒有剪貼</translation>
    </message>
    <message>
        <source>Copy something to get started.</source>
        <translation>複製點什麼開始吧。</translation>
    </message>
    <message>
        <source>No text clips</source>
        <translation>沒有文字剪貼</translation>
    </message>
    <message>
        <source>Try another filter.</source>
        <translation>試試其他篩選條件。</translation>
    </message>
    <message>
        <source>No images</source>
        <translation>沒有圖片</translation>
    </message>
    <message>
        <source>No results for &quot;%@&quot;</source>
        <translation>沒有「%@」的結果</translation>
    </message>
    <message>
        <source>Add to Paste Queue</source>
        <translation>加入貼上佇列</translation>
    </message>
    <message>
        <source>Back to results</source>
        <translation>返回結果</translation>
    </message>
    <message>
        <source>Copy Clip</source>
        <translation>複製剪貼</translation>
    </message>
    <message>
        <source>Delete Clip</source>
        <translation>刪除剪貼</translation>
    </message>
    <message>
        <source>Duplicate Count</source>
        <translation>重複次數</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>Reveal in file manager</source>
        <translation>在檔案管理器中顯示</translation>
    </message>
    <message>
        <source>Searching more...</source>
        <translation>正在搜尋更多...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>正在搜尋...</translation>
    </message>
    <message>
        <source>Sensitive Clip</source>
        <translation>敏感剪貼</translation>
    </message>
    <message>
        <source>Sensitive content hidden. Unlock to view.</source>
        <translation>敏感內容已隱藏。解鎖後即可檢視。</translation>
    </message>
    <message>
        <source>Show history around this clip</source>
        <translation>顯示此剪貼前後的歷史</translation>
    </message>
    <message>
        <source>Showing history around a clip</source>
        <translation>正在顯示某個剪貼前後的歷史</translation>
    </message>
    <message>
        <source>Type at least 3 characters to search.</source>
        <translation>請至少輸入 3 個字元以搜尋。</translation>
    </message>
    <message>
        <source>Untitled File</source>
        <translation>未命名檔案</translation>
    </message>
    <message>
        <source>Use @app or type at least 3 characters to search.</source>
        <translation>使用 @app 或至少輸入 3 個字元以搜尋。</translation>
    </message>
    <message>
        <source>Preview Clip</source>
        <translation>預覽剪貼</translation>
    </message>
</context>
</TS>
