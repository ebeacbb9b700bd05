program p;

function FindWithText: Integer;
var i: Variant;
begin
  i := 'x';
  Lines.Find('a', i);
  Result := i;
end;

function AddDuplicate: Integer;
begin
  Result := Lines.Add('a');
end;

begin
  Lines.Sorted := True;
  Lines.Add('a');
  Try('FindWithText');
  Out(Lines.Duplicates);
  OutType(dupError);
  Lines.Duplicates := dupError;
  Try('AddDuplicate');
  Out(Lines.Count);
  Lines.Duplicates := 7;
  OutType(Lines.Duplicates);
  Out(AddDuplicate);
  Out(Lines.Count);
  Lines.Sorted := False;
  Lines.Clear;
  OutType(Lines.Values['k']);
  Lines.Values['k'] := 'v';
  Out(Lines.Text);
  Out(Lines.Names[0]);
  Out(Lines.IndexOfName('k'));
  Lines.Values['k'] := 'w';
  Out(Lines.Strings[0]);
  Lines.CommaText := 'one,"two three",four';
  Out(Lines.Count);
  Out(Lines.Strings[1]);
  Out(Lines.CommaText);
  Lines.Exchange(0, 2);
  Lines.Move(0, 1);
  Out(Lines.CommaText);
  Lines.Delete(0);
  Lines.Insert(0, 'zero');
  Lines.Append('last');
  Out(Lines.IndexOf('LAST'));
  Out(Lines.CommaText);
end.
